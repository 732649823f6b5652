#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Firmware package (".dfu"): magic, board identifier, text length L, the
// Base64 text, zero padding to the next multiple of four, then the image to
// the end of the file. Words are unsigned 32-bit little-endian.
//
// Reading happens in two steps because the worker checks the board between
// them: a package for another board is refused as such, whatever its text.
class FirmwarePackageCodec
{
public:
    static constexpr quint32 kMagic = 0x424210F0;
    static constexpr int kHeaderSize = 12;
    static constexpr qint64 kMinSize = 16;

    enum class Error
    {
        None,
        TooShort,           // under kMinSize bytes
        NotFirmwarePackage, // wrong magic
        ReadFailed,         // the device would not seek or delivered less than its size
        TextPastEnd,        // L reaches beyond the end of the file
        EmptyImage,         // the text and its padding leave no image
        TextTooLong,        // L is above PackageBytes::kMaxTextLength
    };

    struct Header
    {
        Error error = Error::None;
        quint32 boardId = 0;
        quint32 textLength = 0; // L
    };

    struct Body
    {
        Error error = Error::None;
        QString text; // decoded, up to its first zero byte, as Latin-1
        qint64 imageStart = 0;
        qint64 imageSize = 0;
    };

    // Reads the fixed header from the start of a random-access device.
    static Header readHeader(QIODevice &device);

    // Reads the text after a header that readHeader() accepted and leaves the
    // device at the first byte of the image.
    //
    // A text that runs past the end of the file, or an image that would be
    // empty, is an error: such a package would get the device erased and then
    // nothing written, while the flash reported success. Both are refused here,
    // before anyone erases anything, and L is checked against the file size
    // and the longest text before a byte of the text is read.
    static Body readText(QIODevice &device, const Header &header);

    enum class Base64Padding
    {
        Kept,    // "=" padding, so L is a multiple of four and no zero padding follows
        Omitted, // L can be anything; the zero padding then makes up the difference
    };

    // The whole package file; an empty text gives L = 0. Characters outside
    // Latin-1 cannot be stored and come out as '?': callers that take text
    // from users check it with QString::toLatin1() round trips first.
    static QByteArray build(quint32 boardId, const QString &text, const QByteArray &image,
                            Base64Padding padding = Base64Padding::Kept);

    // Whether the image has a start a bootloader could run: not empty, and
    // its first kStartBytes (the smallest block any bootloader path writes)
    // not all erased-flash 0xFF or all zero, which is padding, not code.
    static constexpr int kStartBytes = 56;
    static bool hasStart(const QByteArray &image);

    // By how many bytes an image exceeds the space a bootloader offers; 0 when
    // it fits, which an image exactly as large as the space does.
    static qint64 excessOver(qint64 imageSize, quint32 space)
    {
        return imageSize > qint64(space) ? imageSize - qint64(space) : 0;
    }

    static qint64 paddingFor(quint32 textLength) { return textLength % 4 ? 4 - textLength % 4 : 0; }
};
