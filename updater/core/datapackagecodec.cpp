/*
 * Translates between a data package file and its text and block table. read() moves through the
 * device front to back, head, then table, then text, each read starting where the last one ended,
 * and the first failed check ends it with a result that holds only the error. It returns where the
 * blocks lie, not their bytes. For writing, header() computes the offsets, build() puts the blocks
 * behind it, and buildEarly() lays out the early form by itself.
 */
#include "datapackagecodec.h"

#include "packagebytes.h"

#include <QIODevice>
#include <limits>

namespace {

constexpr int kEntrySize = 12;

DataPackageCodec::Content failure(DataPackageCodec::Error error)
{
    DataPackageCodec::Content content;
    content.error = error;
    return content;
}

} // namespace

DataPackageCodec::Content DataPackageCodec::read(QIODevice &device)
{
    using Error = DataPackageCodec::Error;
    const qint64 size = device.size();
    // Offsets and lengths are 32-bit: a larger file cannot describe its data.
    if (size < kHeadSize || size > std::numeric_limits<quint32>::max())
        return failure(Error::Invalid);

    QByteArray head;
    if (!device.seek(0) || !PackageBytes::readExactly(device, kHeadSize, &head))
        return failure(Error::ReadFailed);
    const quint32 tag = PackageBytes::wordAt(head, 4);
    if (PackageBytes::wordAt(head, 0) != kMagic || (tag != kTag && tag != kEarlyTag))
        return failure(Error::NotDataPackage);

    QVector<DataPackageEntry> entries;
    quint32 textLength = 0;
    if (tag == kEarlyTag) {
        DataPackageEntry entry;
        entry.address = PackageBytes::wordAt(head, 8);
        entry.offset = PackageBytes::wordAt(head, 12);
        // This check also keeps the subtraction below positive: a file of 100 bytes with offset 40
        // gives a block of 60.
        if (entry.offset >= size)
            return failure(Error::NoData);
        entry.length = quint32(size - entry.offset);
        entries.append(entry);
        textLength = PackageBytes::wordAt(head, 16);
    } else {
        const quint32 count = PackageBytes::wordAt(head, 8);
        if (count == 0)
            return failure(Error::NoEntries);
        // Tested before the cap, so a huge count in a small file reports DataMissing. The product
        // is 64-bit and cannot wrap.
        if (size < kEntrySize * qint64(count) + 8)
            return failure(Error::DataMissing);
        if (count > kMaxEntries)
            return failure(Error::TooManyEntries);
        // The head holds the first entry's address and offset; the rest of
        // the table and the text length follow it, read in one piece.
        QByteArray table;
        // For two entries this reads 20 bytes: the first entry's length (4), the second entry (12)
        // and the text length (4).
        if (!PackageBytes::readExactly(device, kEntrySize * qint64(count) - 4, &table))
            return failure(Error::ReadFailed);
        entries.reserve(int(count));
        entries.append({PackageBytes::wordAt(head, 12), PackageBytes::wordAt(head, 16),
                        PackageBytes::wordAt(table, 0)});
        // Starts past the first entry's length; the 4 bytes of text length left at the end are too
        // few for another round.
        for (int at = 4; at + kEntrySize <= table.size(); at += kEntrySize)
            entries.append({PackageBytes::wordAt(table, at), PackageBytes::wordAt(table, at + 4),
                            PackageBytes::wordAt(table, at + 8)});
        textLength = PackageBytes::wordAt(table, table.size() - 4);
    }

    Content content;
    if (textLength != 0) {
        // The text starts at the current position: byte 20 in the early form, 16 + 12 * N in the
        // current one.
        if (device.pos() + qint64(textLength) > size)
            return failure(Error::DataMissing);
        if (textLength > PackageBytes::kMaxTextLength)
            return failure(Error::TextTooLong);
        QByteArray encoded;
        if (!PackageBytes::readExactly(device, textLength, &encoded))
            return failure(Error::ReadFailed);
        content.text = QString::fromUtf8(PackageBytes::decodeText(encoded));
    }
    for (const DataPackageEntry &entry : qAsConst(entries)) {
        // Added in 64 bits so that offset plus length cannot wrap to a small value; a block may
        // end exactly at the end of the file.
        if (qint64(entry.offset) + entry.length > size)
            return failure(Error::EntryPastEnd);
    }
    content.entries = entries;
    return content;
}

QByteArray DataPackageCodec::encodeText(const QString &text)
{
    return text.isEmpty() ? QByteArray() : text.toUtf8().toBase64();
}

QByteArray DataPackageCodec::header(const QString &text, const QVector<DataPackageRegion> &regions)
{
    const QByteArray encoded = encodeText(text);
    const quint32 count = quint32(regions.size());
    QByteArray out;
    out.reserve(16 + kEntrySize * regions.size() + encoded.size());
    PackageBytes::appendWord(out, kMagic);
    PackageBytes::appendWord(out, kTag);
    PackageBytes::appendWord(out, count);
    // With no text and two regions of 10 and 20 bytes, the blocks start at 40 and 50.
    quint32 offset = quint32(encoded.size()) + kEntrySize * count + 16;
    for (const DataPackageRegion &region : regions) {
        PackageBytes::appendWord(out, region.address);
        PackageBytes::appendWord(out, offset);
        PackageBytes::appendWord(out, region.length);
        offset += region.length;
    }
    PackageBytes::appendWord(out, quint32(encoded.size()));
    out += encoded;
    return out;
}

QByteArray DataPackageCodec::build(const QString &text, const QVector<Block> &blocks)
{
    QVector<DataPackageRegion> regions;
    QByteArray data;
    for (const Block &block : blocks) {
        // Regions and data grow in the same order, which the offsets from header() rely on.
        regions.append({block.address, quint32(block.data.size())});
        data += block.data;
    }
    return header(text, regions) + data;
}

QByteArray DataPackageCodec::buildEarly(quint32 address, const QString &text,
                                        const QByteArray &data)
{
    const QByteArray encoded = encodeText(text);
    QByteArray out;
    PackageBytes::appendWord(out, kMagic);
    PackageBytes::appendWord(out, kEarlyTag);
    PackageBytes::appendWord(out, address);
    // No block length is written: read() takes everything from this offset to the end of the file
    // as the block.
    PackageBytes::appendWord(out, quint32(kHeadSize + encoded.size()));
    PackageBytes::appendWord(out, quint32(encoded.size()));
    return out + encoded + data;
}
