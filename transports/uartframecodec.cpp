/*
 * Builds outgoing frames: encode() writes marker, length, address and payload in order and appends
 * their checksum last.
 */
#include "uartframecodec.h"

quint8 UARTFrameCodec::checksum(const char *data, int size)
{
    quint8 sum = 0;
    for (int i = 0; i < size; ++i)
        sum = quint8(sum + quint8(data[i]));
    return sum;
}

QByteArray UARTFrameCodec::encode(quint8 address, const QByteArray &payload)
{
    if (payload.size() > kMaxPayload)
        return QByteArray();
    QByteArray frame;
    frame.reserve(payload.size() + kOverhead);
    frame.append(char(kMarker));
    frame.append(char(payload.size()));
    frame.append(char(address));
    frame.append(payload);
    // Address 5 with payload 01 sums to 7E + 01 + 05 + 01 = 85.
    frame.append(char(checksum(frame.constData(), frame.size())));
    return frame;
}

QByteArray UARTFrameCodec::syncPattern()
{
    // The length is explicit because the pattern contains zero bytes.
    return QByteArray::fromRawData("\x55\x00\x55\x00\x7E\xFF\x7E\xFF", 8);
}
