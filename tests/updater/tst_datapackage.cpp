/*
 * Checks the data package reader and writer on packages held in memory. The packages come from the
 * codec's own build functions or, where an exact or broken layout is needed, from words written
 * out by hand, and a QBuffer stands in for the file. A readable package must give back its text
 * and entry table, a refused one a particular error and nothing else. The round trip goes further
 * and fetches the blocks from the offsets the reader reported. No test leaves state behind for
 * another.
 */
#include "datapackagecodec.h"
#include "lewords.h"

#include <QBuffer>
#include <QtTest>

using Codec = DataPackageCodec;
using Entries = QVector<DataPackageEntry>;
// QVariant, and so the test tables, can hold these types only once they are declared. The macro
// has to stand outside any namespace and ahead of the first use; QVector of a declared type then
// works by itself.
Q_DECLARE_METATYPE(DataPackageCodec::Error)
Q_DECLARE_METATYPE(DataPackageEntry)

namespace {

// The bytes are taken by value because QBuffer needs a QByteArray it may point to and modify; the
// copy lives until the read is over.
Codec::Content readBytes(QByteArray bytes)
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    return Codec::read(device);
}

} // namespace

class TestDataPackage : public QObject
{
    Q_OBJECT

private slots:
    void readsPackages_data();
    void readsPackages();
    void refusesPackages_data();
    void refusesPackages();
    void headerOffsets();
    void roundTrip_data();
    void roundTrip();
};

void TestDataPackage::readsPackages_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Entries>("entries");

    // The header is three words, three more per entry and the text length: 12 + 2 * 12 + 4 = 40
    // bytes. The second block follows the first at 40 + 10 = 50.
    QTest::newRow("two blocks, no text: first block at 40")
        << Codec::build(QString(), {{0x100, QByteArray(10, 'a')}, {0x200, QByteArray(5, 'b')}})
        << QString() << Entries{{0x100, 40, 10}, {0x200, 50, 5}};
    // The early form has one block and a header of five words. "cal" takes 4 bytes in Base64, so
    // the data starts at 20 + 4 = 24. No length is stored: the block runs to the end of the file.
    QTest::newRow("early form") << Codec::buildEarly(0x0800F000, QStringLiteral("cal"),
                                                     QByteArray(32, 'c'))
                                << QStringLiteral("cal") << Entries{{0x0800F000, 24, 32}};
    // The file has 20 + 3 = 23 bytes. Offset 22 is followed as given, skipping "xy", and leaves 23
    // - 22 = 1 byte of data.
    QTest::newRow("early form, offset given by hand")
        << leWords({Codec::kMagic, Codec::kEarlyTag, 0x40, 22, 0}) + "xyz" << QString()
        << Entries{{0x40, 22, 1}};
    // The five bytes become 8 Base64 characters, so the block moves to 28 + 8 although the text
    // read back has just two letters.
    QTest::newRow("zero byte ends the text")
        << Codec::build(QString::fromLatin1("ab\0cd", 5), {{1, "x"}}) << QStringLiteral("ab")
        << Entries{{1, 28 + 8, 1}};
    // Entries are taken as the file gives them: order and overlaps are the
    // device's business, only the end of the file matters.
    QByteArray most = leWords({Codec::kMagic, Codec::kTag, 65536});
    // The entries are all zeros, meaning empty blocks at offset 0, and are accepted. One entry
    // more is refused as TooManyEntries in the table below. YWJj is Base64 for "abc".
    most += QByteArray(12 * 65536, '\0') + leWords({4}) + "YWJj";
    QTest::newRow("65536 entries, 64 KiB of text")
        << most << QStringLiteral("abc") << Entries(65536, DataPackageEntry{});
    // Thirteen words make 52 bytes and the data ends at 60. The first two entries overlap and both
    // end at 60; the third starts there with length 0, which still counts as inside.
    QTest::newRow("entries in any order, an empty one at the very end")
        << leWords({Codec::kMagic, Codec::kTag, 3, 7, 56, 4, 8, 52, 8, 9, 60, 0, 0}) + "DATADATA"
        << QString() << Entries{{7, 56, 4}, {8, 52, 8}, {9, 60, 0}};
}

void TestDataPackage::readsPackages()
{
    QFETCH(QByteArray, package);
    QFETCH(QString, text);
    QFETCH(Entries, entries);

    const Codec::Content content = readBytes(package);
    QCOMPARE(content.error, Codec::Error::None);
    QCOMPARE(content.text, text);
    QCOMPARE(content.entries, entries);
}

void TestDataPackage::refusesPackages_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<Codec::Error>("error");

    const QByteArray head = leWords({Codec::kMagic, Codec::kTag});
    const QByteArray early = leWords({Codec::kMagic, Codec::kEarlyTag});
    // The early header, the shorter of the two, has 20 bytes, so a file of 19 is refused before
    // its magic matters.
    QTest::newRow("19 bytes") << Codec::build(QString(), {{0, QByteArray(3, 'x')}}).left(19)
                              << Codec::Error::Invalid;
    QTest::newRow("wrong magic") << leWords({0xFEAD7374, Codec::kTag, 1, 0, 24, 0})
                                 << Codec::Error::NotDataPackage;
    QTest::newRow("unknown tag") << leWords({Codec::kMagic, 0x69DDCE4E, 1, 0, 24, 0})
                                 << Codec::Error::NotDataPackage;
    QTest::newRow("firmware package")
        << leWords({0x424210F0, 0x1234ABCD, 0, 0, 0}) << Codec::Error::NotDataPackage;
    QTest::newRow("early form, data offset at the end")
        << early + leWords({0, 20, 0}) << Codec::Error::NoData;
    QTest::newRow("early form, data offset beyond the end")
        << early + leWords({0, 0xFFFFFFFF, 0}) + "x" << Codec::Error::NoData;
    // The data offset 20 lies within the 22 bytes, so the offset check passes; the text would need
    // 20 + 5 = 25.
    QTest::newRow("early form, text past the end")
        << early + leWords({0, 20, 5}) + "ab" << Codec::Error::DataMissing;
    QTest::newRow("no entries") << head + leWords({0, 0, 0}) << Codec::Error::NoEntries;
    // 12 * N + 8 bytes: the table of two entries needs 32.
    QTest::newRow("table past the end")
        << head + leWords({2, 0, 0, 0, 0}).left(16) << Codec::Error::DataMissing;
    // The table would need about 51 GB. The answer is DataMissing and not TooManyEntries, so the
    // file size is checked before the limit on entries.
    QTest::newRow("entry count near 4 GiB")
        << head + leWords({0xFFFFFFFF, 0, 0}) << Codec::Error::DataMissing;
    // Long enough for the table check, too short for what follows it.
    QTest::newRow("short read: first entry's length")
        << head + leWords({1, 0, 20}) << Codec::Error::ReadFailed;
    // The file has 34 bytes: enough for the 32 of the table check, but the last word of the second
    // entry would end at 36.
    QTest::newRow("short read: second entry")
        << head + leWords({2, 0, 0, 0, 0, 0}) + "ab" << Codec::Error::ReadFailed;
    QTest::newRow("short read: text length")
        << head + leWords({1, 0, 0, 0}) + "ab" << Codec::Error::ReadFailed;
    // As with the entry count, a length beyond the file is reported as missing data even though it
    // also exceeds the text limit.
    QTest::newRow("text past the end")
        << head + leWords({1, 0, 28, 0, 0x7FFFFFFF}) << Codec::Error::DataMissing;
    QTest::newRow("entry one byte past the end")
        << head + leWords({1, 0, 28, 5, 0}) + "abcd" << Codec::Error::EntryPastEnd;
    // The file ends at 41. The first entry, 40 + 1, just fits, while the second ends at 42, so one
    // good entry does not save the package.
    QTest::newRow("second entry past the end")
        << head + leWords({2, 0, 40, 1, 0, 41, 1, 0}) + "a" << Codec::Error::EntryPastEnd;
    // A table the file can hold, beyond any data storage: refused before it
    // is read (a sparse file of 2 GiB holds 178 million entries).
    QTest::newRow("65537 entries")
        << head + leWords({65537}) + QByteArray(12 * 65537, '\0') << Codec::Error::TooManyEntries;
    QTest::newRow("text over 64 KiB")
        << head + leWords({1, 0, 0, 0, 65540}) + QByteArray(65540, 'A')
        << Codec::Error::TextTooLong;
    // In 32 bits the end of this entry would wrap around to 16.
    QTest::newRow("entry end beyond 32 bits")
        << head + leWords({1, 0, 0xFFFFFFF0, 0x20, 0}) << Codec::Error::EntryPastEnd;
}

void TestDataPackage::refusesPackages()
{
    QFETCH(QByteArray, package);
    QFETCH(Codec::Error, error);

    const Codec::Content content = readBytes(package);
    QCOMPARE(content.error, error);
    // A refusal also drops what was read before the error, such as the valid first entry of a
    // package whose second is bad.
    QVERIFY(content.entries.isEmpty());
    QVERIFY(content.text.isEmpty());
}

void TestDataPackage::headerOffsets()
{
    // A three-letter text is four characters once encoded.
    const QByteArray header =
        Codec::header(QStringLiteral("abc"), {{0x08000000, 100}, {0x08010000, 50}});
    QCOMPARE(header,
             leWords({Codec::kMagic, Codec::kTag, 2, 0x08000000, 44, 100, 0x08010000, 144, 50, 4}) +
                 "YWJj");
    QCOMPARE(Codec::header(QString(), {{5, 7}}),
             leWords({Codec::kMagic, Codec::kTag, 1, 5, 28, 7, 0}));
}

void TestDataPackage::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("blockCount");

    // Texts of every length modulo three, so Base64 ends with 0, 1 and 2 '='.
    QTest::newRow("no text, one block") << QString() << 1;
    QTest::newRow("one letter") << QStringLiteral("a") << 2;
    QTest::newRow("two letters") << QStringLiteral("ab") << 3;
    // The length that counts is in UTF-8 bytes: six letters of two, a full stop and a sign of
    // three make 16, which leaves 1 modulo three.
    QTest::newRow("UTF-8") << QString::fromUtf8("\xd0\x9a\xd0\xb0\xd0\xbb\xd0\xb8\xd0\xb1\xd1\x80."
                                                "\xe2\x82\xac")
                           << 2;
    QTest::newRow("long text") << QString(300, QLatin1Char('t')) << 4;
}

void TestDataPackage::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, blockCount);

    QVector<Codec::Block> blocks;
    // Address, length and content differ from block to block (1 byte of 'A' at 3, 18 of 'B' at
    // 0x1003, and so on), so mixed-up entries cannot pass.
    for (int i = 0; i < blockCount; ++i)
        blocks.append({quint32(0x1000 * i + 3), QByteArray(17 * i + 1, char('A' + i))});
    QByteArray package = Codec::build(text, blocks);

    // The buffer is kept here instead of calling readBytes(), because the blocks are read from it
    // afterwards.
    QBuffer device(&package);
    QVERIFY(device.open(QIODevice::ReadOnly));
    const Codec::Content content = Codec::read(device);
    QCOMPARE(content.error, Codec::Error::None);
    QCOMPARE(content.text, text);
    // QCOMPARE leaves the function on a mismatch, so this check also protects the indexing in the
    // loop.
    QCOMPARE(content.entries.size(), blockCount);
    for (int i = 0; i < blockCount; ++i) {
        const DataPackageEntry &e = content.entries[i];
        QCOMPARE(e.address, blocks[i].address);
        QVERIFY(device.seek(e.offset));
        QCOMPARE(device.read(e.length), blocks[i].data);
    }
    // The blocks fill the file exactly, one after the other.
    const DataPackageEntry &last = content.entries.last();
    QCOMPARE(qint64(last.offset + last.length), package.size());
}

QTEST_GUILESS_MAIN(TestDataPackage)
#include "tst_datapackage.moc"
