/*
 * Splits a firmware package into its board identifier, text and image position, and builds one
 * from its parts. The Header from readHeader() goes into readText(), which hands a header error on
 * in its Body, so the Body's error covers both steps. The image bytes are not read here: the
 * device is left standing at them for the caller.
 */
#include "firmwarepackagecodec.h"

#include "packagebytes.h"

#include <QIODevice>
#include <algorithm>

FirmwarePackageCodec::Header FirmwarePackageCodec::readHeader(QIODevice &device)
{
    Header header;
    if (device.size() < kMinSize) {
        header.error = Error::TooShort;
        return header;
    }
    QByteArray bytes;
    if (!device.seek(0) || !PackageBytes::readExactly(device, kHeaderSize, &bytes)) {
        header.error = Error::ReadFailed;
        return header;
    }
    if (PackageBytes::wordAt(bytes, 0) != kMagic) {
        header.error = Error::NotFirmwarePackage;
        return header;
    }
    header.boardId = PackageBytes::wordAt(bytes, 4);
    header.textLength = PackageBytes::wordAt(bytes, 8);
    return header;
}

FirmwarePackageCodec::Body FirmwarePackageCodec::readText(QIODevice &device, const Header &header)
{
    Body body;
    if (header.error != Error::None) {
        body.error = header.error;
        return body;
    }
    const qint64 size = device.size();
    // The sum is done in 64 bits because a length word near 4 GiB plus the header would wrap a
    // 32-bit one and pass the size check.
    const qint64 textEnd = kHeaderSize + qint64(header.textLength);
    if (textEnd > size) {
        body.error = Error::TextPastEnd;
        return body;
    }
    if (header.textLength > PackageBytes::kMaxTextLength) {
        body.error = Error::TextTooLong;
        return body;
    }
    const qint64 imageStart = textEnd + paddingFor(header.textLength);
    // The padding was not part of the check above, so imageStart can lie beyond the end as well as
    // on it. With L = 10 the text ends at 22, two zeros follow and the image starts at 24; a file
    // of 24 bytes or fewer is refused.
    if (imageStart >= size) {
        body.error = Error::EmptyImage;
        return body;
    }
    QByteArray encoded;
    if (!device.seek(kHeaderSize) ||
        !PackageBytes::readExactly(device, header.textLength, &encoded) ||
        !device.seek(imageStart)) {
        body.error = Error::ReadFailed;
        return body;
    }
    body.text = QString::fromLatin1(PackageBytes::decodeText(encoded));
    body.imageStart = imageStart;
    body.imageSize = size - imageStart;
    return body;
}

QByteArray FirmwarePackageCodec::build(quint32 boardId, const QString &text,
                                       const QByteArray &image, Base64Padding padding)
{
    const QByteArray encoded =
        text.toLatin1().toBase64(padding == Base64Padding::Kept
                                     ? QByteArray::Base64Encoding
                                     : QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
    QByteArray out;
    // Three is the most padding that can be needed, so the appends below fit in one allocation.
    out.reserve(kHeaderSize + encoded.size() + 3 + image.size());
    PackageBytes::appendWord(out, kMagic);
    PackageBytes::appendWord(out, boardId);
    PackageBytes::appendWord(out, quint32(encoded.size()));
    out += encoded;
    out += QByteArray(int(paddingFor(quint32(encoded.size()))), '\0');
    out += image;
    return out;
}

bool FirmwarePackageCodec::hasStart(const QByteArray &image)
{
    const QByteArray start = image.left(kStartBytes);
    if (start.isEmpty())
        return false;
    // An image shorter than kStartBytes is judged by the bytes it has. One byte that differs from
    // the fill is enough, so a start mixing 0x00 and 0xFF passes.
    const auto padding = [&start](char fill) {
        return std::all_of(start.cbegin(), start.cend(), [fill](char c) { return c == fill; });
    };
    return !padding('\0') && !padding('\xff');
}
