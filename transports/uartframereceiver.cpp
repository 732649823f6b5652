#include "uartframereceiver.h"

#include "uartframecodec.h"

QVector<UARTMessage> UARTFrameReceiver::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
    QVector<UARTMessage> frames;
    const int size = m_buffer.size();
    const char *data = m_buffer.constData();
    // Walk with an offset and cut the buffer once at the end, so a read that
    // brings many frames costs no more than one pass over it.
    int pos = 0;
    while (pos < size) {
        const int marker = m_buffer.indexOf(char(UARTFrameCodec::kMarker), pos);
        if (marker < 0) {
            pos = size;
            break;
        }
        const int available = size - marker;
        if (available < UARTFrameCodec::kOverhead) {
            pos = marker;
            break;
        }
        const int length = quint8(data[marker + 1]);
        if (length > m_maxPayload) {
            pos = marker + 1;
            continue;
        }
        if (length + UARTFrameCodec::kOverhead > available) {
            pos = marker;
            break;
        }
        const int sumAt = marker + 3 + length;
        if (UARTFrameCodec::checksum(data + marker, length + 3) == quint8(data[sumAt])) {
            UARTMessage frame;
            frame.address = quint8(data[marker + 2]);
            frame.payload = QByteArray(data + marker + 3, length);
            frames.append(frame);
        }
        pos = sumAt + 1;
    }
    m_buffer.remove(0, pos);
    return frames;
}
