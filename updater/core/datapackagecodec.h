#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class QIODevice;

// One block of a data package: where it goes on the device and where it
// lies in the file.
struct DataPackageEntry
{
    quint32 address = 0;
    quint32 offset = 0;
    quint32 length = 0;

    bool operator==(const DataPackageEntry &o) const
    {
        return address == o.address && offset == o.offset && length == o.length;
    }
};
Q_DECLARE_TYPEINFO(DataPackageEntry, Q_PRIMITIVE_TYPE);

// A block to be written into a package: the writer computes the offsets.
struct DataPackageRegion
{
    quint32 address = 0;
    quint32 length = 0;
};
Q_DECLARE_TYPEINFO(DataPackageRegion, Q_PRIMITIVE_TYPE);

// Data package (".dfu" holding contents of the device's data storage).
//
// Current form: magic, type tag kTag, entry count N, N entries (address,
// offset, length), text length L, the Base64 of the UTF-8 text, then the
// blocks. Early form (read, never written by the product): magic, kEarlyTag,
// address, data offset, L, text; its one block runs from the offset to the end
// of the file. Words are unsigned 32-bit little-endian.
class DataPackageCodec
{
public:
    static constexpr quint32 kMagic = 0xFEAD7373;
    static constexpr quint32 kTag = 0x69DDCE4F;
    static constexpr quint32 kEarlyTag = 0x69DDCE3A;
    static constexpr int kHeadSize = 20;

    enum class Error
    {
        None,
        Invalid,        // under kHeadSize bytes, or too large for 32-bit offsets
        ReadFailed,     // short read; the device's error string tells more
        NotDataPackage, // wrong magic or type tag
        NoData,         // early form: the data offset is at or past the end
        NoEntries,      // current form: N = 0
        DataMissing,    // the table, or the text, runs past the end of the file
        EntryPastEnd,   // a block reaches past the end of the file
        TooManyEntries, // current form: N above kMaxEntries
        TextTooLong,    // L above PackageBytes::kMaxTextLength
    };

    // A data package fills a device's data storage, a few blocks; the cap
    // keeps a table that a large (or sparse) file could hold from costing
    // gigabytes and minutes.
    static constexpr quint32 kMaxEntries = 65536;

    struct Content
    {
        Error error = Error::None;
        QString text;                      // decoded, up to its first zero byte, as UTF-8
        QVector<DataPackageEntry> entries; // in file order; empty unless error is None
    };

    // Reads a whole package from a random-access device. The table is only
    // read once N is known to be at most kMaxEntries and the file long enough
    // for its N entries, and the text only once L is known to be at most
    // PackageBytes::kMaxTextLength and to fit, so no word from the file sizes
    // a buffer beyond the file's own size or those bounds.
    static Content read(QIODevice &device);

    // Header, table and text of a current-form package for these regions; the
    // blocks follow in the same order. The first block starts at
    // 16 + 12 * N + L.
    static QByteArray header(const QString &text, const QVector<DataPackageRegion> &regions);

    struct Block
    {
        quint32 address = 0;
        QByteArray data;
    };

    // Whole files, for the packing tool and tests.
    static QByteArray build(const QString &text, const QVector<Block> &blocks);
    static QByteArray buildEarly(quint32 address, const QString &text, const QByteArray &data);

private:
    static QByteArray encodeText(const QString &text);
};
