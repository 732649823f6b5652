/*
 * Builds the fixed-size payloads of the USB command and data reports and reads the status and
 * description replies. Report IDs are not included, so whoever sends a payload adds the ID.
 */
#include "usbbootloadercodec.h"

#include <QtEndian>

QByteArray UsbBootloaderCodec::command(Command code, quint32 argument)
{
    QByteArray payload(kReportPayload, '\0');
    payload[0] = static_cast<char>(code);
    // The word fills bytes 1 to 4: an argument of 0x1000 is stored as 00 10 00 00.
    qToLittleEndian(argument, payload.data() + 1);
    return payload;
}

bool UsbBootloaderCodec::restartCommand(int kind, Command *code)
{
    if (kind == int(Command::RestartBootloader))
        *code = Command::RestartBootloader;
    else if (kind == int(Command::StartFirmware))
        *code = Command::StartFirmware;
    else
        return false;
    return true;
}

QByteArray UsbBootloaderCodec::dataReport(const QByteArray &piece)
{
    if (piece.size() > kDataPerReport)
        return QByteArray();
    QByteArray payload(kReportPayload, '\0');
    // Offset 7 plus a full piece of 56 ends exactly at the payload's 63 bytes; the size check
    // above keeps the copy inside it.
    std::copy(piece.cbegin(), piece.cend(), payload.begin() + kDataOffset);
    return payload;
}

bool UsbBootloaderCodec::parseStatus(const QByteArray &payload, DFUStatus *status)
{
    return decodeHidStatus(payload, status);
}

QString UsbBootloaderCodec::parseDescription(const QByteArray &payload)
{
    // Cutting first keeps bytes past the field out of the search; a text filling all 32 bytes has
    // no zero and is taken whole.
    const QByteArray text = payload.left(kDescriptionSize);
    const int end = text.indexOf('\0');
    return QString::fromLatin1(end < 0 ? text : text.left(end));
}
