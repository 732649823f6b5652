#pragma once

#include "uartframecodec.h"
#include "uartmessage.h"

#include <QByteArray>
#include <QVector>

// The receiving half of the frame codec: takes the bytes of a serial line as
// they come and cuts them into frames. Bytes before a marker are dropped, a
// frame whose checksum does not match is skipped whole (markers inside it
// included), and an incomplete frame waits for the next bytes. Plain value
// code without Qt's event loop, so the fuzzer drives it directly.
class UARTFrameReceiver
{
public:
    // A receiver that knows its longest frame can take a marker announcing a
    // longer one for what it is, a stray byte, and look for the next marker.
    // The host takes any length the length byte can hold.
    explicit UARTFrameReceiver(int maxPayload = UARTFrameCodec::kMaxPayload)
        : m_maxPayload(maxPayload)
    {
    }

    // Appends the bytes and returns the good frames they completed, oldest first.
    QVector<UARTMessage> feed(const QByteArray &bytes);

    // Bytes kept for the next feed: at most one incomplete frame, so never
    // more than a whole frame of the longest payload.
    int buffered() const { return m_buffer.size(); }
    void clear() { m_buffer.clear(); }

private:
    int m_maxPayload;
    QByteArray m_buffer;
};
