/*
 * Builds the request payloads for the UART bootloader and takes its replies apart. The functions
 * keep no state: each request is made from its arguments alone, and status replies go on to
 * decodeUartStatus().
 */
#include "uartbootloadercodec.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {
// The first byte selects the request; kSetAddress, kErase and kStorageArea are second bytes. That
// is why kErase and kData can share the value 0x02 without being confused.
constexpr char kControl = 0x01;
constexpr char kSetAddress = 0x01;
constexpr char kErase = 0x02;
constexpr char kData = 0x02;
constexpr char kStatus = 0x03;
constexpr char kDescription = 0x04;
constexpr char kIdentify = 0x06;
constexpr char kStorage = 0x08;
constexpr char kStorageArea = 0x10;

QString textUpToZero(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
}
} // namespace

int UartBootloaderCodec::identifySlotMs(quint32 baud)
{
    // The inner limit avoids a division by zero, the outer one a slot of 0 ms at very high rates.
    // At 9600 bit/s, 520.8 rounds to 521 ms.
    return std::max<int>(1, int(std::lround(5000000.0 / std::max<quint32>(1, baud))));
}

QByteArray UartBootloaderCodec::identify()
{
    return QByteArray(1, kIdentify);
}

QByteArray UartBootloaderCodec::statusRequest()
{
    return QByteArray(1, kStatus);
}

QByteArray UartBootloaderCodec::descriptionRequest()
{
    return QByteArray(1, kDescription);
}

QByteArray UartBootloaderCodec::eraseFirmware()
{
    return QByteArray(1, kControl) + kErase;
}

QByteArray UartBootloaderCodec::setAddress(quint32 a)
{
    QByteArray request(2 + 4, '\0');
    request[0] = kControl;
    request[1] = kSetAddress;
    // The value's type decides how many bytes are written: a quint32 fills exactly the four
    // reserved after the two codes.
    qToLittleEndian(a, request.data() + 2);
    return request;
}

QByteArray UartBootloaderCodec::data(const QByteArray &block)
{
    if (block.size() > kBlockBytes)
        return QByteArray();
    return QByteArray(1, kData) + block;
}

QByteArray UartBootloaderCodec::restart(int kind)
{
    QByteArray request(1, kControl);
    // Just the low byte counts: kind 4 gives 01 04, while 0x100 gives 01 alone, the same as kind
    // 0.
    const char how = char(kind & 0xFF);
    if (how != 0)
        request.append(how);
    return request;
}

QByteArray UartBootloaderCodec::eraseConfigStorage()
{
    return QByteArray(1, kStorage) + kStorageArea;
}

bool UartBootloaderCodec::parseStatus(const QByteArray &payload, DFUStatus *status)
{
    return decodeUartStatus(payload, status);
}

QString UartBootloaderCodec::parseDescription(const QByteArray &payload)
{
    // An empty payload, or one of a single byte, gives an empty text.
    return textUpToZero(payload.mid(1));
}

QString UartBootloaderCodec::parseIdentity(const QByteArray &payload)
{
    return textUpToZero(payload);
}
