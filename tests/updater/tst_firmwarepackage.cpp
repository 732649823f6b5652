/*
 * Builds firmware packages in memory, reads them back and compares the fields, so that the codec's
 * byte layout is pinned from the writing and the reading side. The reading tests open a QBuffer on
 * a package, take a header from readHeader() and hand it with the same device to readText(), which
 * needs that result. Packages come from Codec::build() or, for layouts made by hand, from
 * rawPackage(). Two further tables pin how far an image exceeds the device's space and how a long
 * package text is shortened.
 */
#include "firmwarepackagecodec.h"
#include "packagetext.h"
#include "lewords.h"

#include <QBuffer>
#include <QtTest>

using Codec = FirmwarePackageCodec;
// Table cells travel as QVariant, which needs the metatype declared at global scope before a
// column of this type is used.
Q_DECLARE_METATYPE(FirmwarePackageCodec::Error)

namespace {

const quint32 kBoard = 0x1234ABCD;

// A header written by hand, for the layouts the writer never produces.
QByteArray rawPackage(quint32 textLength, const QByteArray &rest, quint32 magic = Codec::kMagic)
{
    // The length goes into the header as given and is not compared with rest, so a test can claim
    // 5 text bytes and supply only 4.
    return leWords({magic, kBoard, textLength}) + rest;
}

} // namespace

class TestFirmwarePackage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs a slot ending in _data first, then calls the slot of the same name without the
    // ending once per row.
    void readsPackages_data();
    void readsPackages();
    void refusesPackages_data();
    void refusesPackages();
    void writerLayout();
    void excessOverSpace_data();
    void excessOverSpace();
    void elidedText_data();
    void elidedText();
};

void TestFirmwarePackage::readsPackages_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("imageStart");
    QTest::addColumn<QByteArray>("image");

    const QByteArray four("\x01\x02\x03\x04", 4);
    // The smallest package with a four-byte image: 12 header bytes and no text put the image at
    // 12. One byte less is refused in refusesPackages_data().
    QTest::newRow("16 bytes, no text")
        << Codec::build(kBoard, QString(), four) << QString() << qint64(12) << four;
    // Seven characters become 12 of Base64 including the '=' signs, so the image starts at 12 + 12
    // = 24, already a multiple of four.
    QTest::newRow("padded Base64, no zero padding")
        << Codec::build(kBoard, QStringLiteral("fw 3.3Z"), four) << QStringLiteral("fw 3.3Z")
        << qint64(24) << four;
    // "abcd" without '=' is six characters: two zero bytes align the image.
    QTest::newRow("L=6 padded to 20")
        << Codec::build(kBoard, QStringLiteral("abcd"), four, Codec::Base64Padding::Omitted)
        << QStringLiteral("abcd") << qint64(20) << four;
    // The fifth character carries only six bits, not a whole byte, so the text stays "abc". The
    // image start is rounded up from 12 + 5 = 17 to 20.
    QTest::newRow("L=5, three padding bytes") << rawPackage(5, QByteArray("YWJjZ") + "xyz" + four)
                                              << QStringLiteral("abc") << qint64(20) << four;
    QTest::newRow("L=7, padding bytes are not checked")
        << rawPackage(7, QByteArray("YWJjZGU") + "\xff" + four) << QStringLiteral("abcde")
        << qint64(20) << four;
    QTest::newRow("zero byte ends the text")
        << Codec::build(kBoard, QString::fromLatin1("fw\0junk", 7), four) << QStringLiteral("fw")
        << qint64(24) << four;
    // Seven characters must take seven bytes, hence 12 of Base64 and an image at 24. As UTF-8 they
    // would take 11 bytes, 16 of Base64, and move the image to 28.
    QTest::newRow("text is Latin-1")
        << Codec::build(kBoard, QString::fromUtf8("Gr\xc3\xb6\xc3\x9f\xc3\xa9 \xc2\xb5"), four)
        << QString::fromUtf8("Gr\xc3\xb6\xc3\x9f\xc3\xa9 \xc2\xb5") << qint64(24) << four;
    // Skipped characters still count towards the length: four of the eight decode to "foo", yet
    // the image starts at 12 + 8 = 20.
    QTest::newRow("characters outside Base64 are skipped")
        << rawPackage(8, QByteArray("Zm9v!*\n ") + four) << QStringLiteral("foo") << qint64(20)
        << four;
    // 4 * 16384 = 65536 is the longest text accepted here; the refusal table has 65540.
    QTest::newRow("64 KiB of text")
        << rawPackage(65536, QByteArray("YWJj").repeated(16384) + four)
        << QStringLiteral("abc").repeated(16384) << qint64(12 + 65536) << four;
    QTest::newRow("a one-byte image")
        << Codec::build(kBoard, QStringLiteral("x"), QByteArray(1, '\x5a')) << QStringLiteral("x")
        << qint64(16) << QByteArray(1, '\x5a');
}

void TestFirmwarePackage::readsPackages()
{
    QFETCH(QByteArray, package);
    QFETCH(QString, text);
    QFETCH(qint64, imageStart);
    QFETCH(QByteArray, image);

    QBuffer device(&package);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // The header's fields feed readText(), so they are checked before the body is read.
    const Codec::Header header = Codec::readHeader(device);
    QCOMPARE(header.error, Codec::Error::None);
    QCOMPARE(header.boardId, kBoard);
    const Codec::Body body = Codec::readText(device, header);
    QCOMPARE(body.error, Codec::Error::None);
    QCOMPARE(body.text, text);
    QCOMPARE(body.imageStart, imageStart);
    QCOMPARE(body.imageSize, qint64(image.size()));
    // The device is left at the image for the flashing to read on.
    QCOMPARE(device.pos(), imageStart);
    QCOMPARE(device.readAll(), image);
}

void TestFirmwarePackage::refusesPackages_data()
{
    QTest::addColumn<QByteArray>("package");
    QTest::addColumn<Codec::Error>("headerError");
    QTest::addColumn<Codec::Error>("bodyError");

    const QByteArray valid = Codec::build(kBoard, QString(), QByteArray(4, '\x11'));
    QTest::newRow("empty") << QByteArray() << Codec::Error::TooShort << Codec::Error::TooShort;
    QTest::newRow("15 bytes") << valid.left(15) << Codec::Error::TooShort << Codec::Error::TooShort;
    QTest::newRow("wrong magic") << rawPackage(0, "abcd", 0x424210F1)
                                 << Codec::Error::NotFirmwarePackage
                                 << Codec::Error::NotFirmwarePackage;
    // The accepted magic with its four bytes reversed, so a reader that takes the word in the
    // other byte order fails here.
    QTest::newRow("magic byte order")
        << rawPackage(0, "abcd", 0xF0104242) << Codec::Error::NotFirmwarePackage
        << Codec::Error::NotFirmwarePackage;
    QTest::newRow("data package") << rawPackage(0, "abcdefgh", 0xFEAD7373)
                                  << Codec::Error::NotFirmwarePackage
                                  << Codec::Error::NotFirmwarePackage;
    // The text of these would be read past the end, leaving no image at all.
    QTest::newRow("text one byte past the end")
        << rawPackage(5, "abcd") << Codec::Error::None << Codec::Error::TextPastEnd;
    // In 32 bits, 12 + 0xFFFFFFFF wraps to 11 and would seem to lie inside this 16-byte package.
    // The length is over 64 KiB too, but the error expected is the one for the end of the file.
    QTest::newRow("text length near 4 GiB")
        << rawPackage(0xFFFFFFFF, "abcd") << Codec::Error::None << Codec::Error::TextPastEnd;
    // Read whole, a text length of up to 4 GiB took seconds and gigabytes.
    QTest::newRow("text over 64 KiB") << rawPackage(65540, QByteArray(65540, 'A') + "abcd")
                                      << Codec::Error::None << Codec::Error::TextTooLong;
    // The text ends at 12 + 4 = 16, which is also the end of the package, so no byte is left for
    // an image.
    QTest::newRow("text to the end")
        << rawPackage(4, "YWJj") << Codec::Error::None << Codec::Error::EmptyImage;
    QTest::newRow("padding to the end")
        << rawPackage(3, QByteArray("YWJ\0", 4)) << Codec::Error::None << Codec::Error::EmptyImage;
    // The text fits in the 17 bytes, but the aligned image start, 20, lies behind them. That
    // counts as an empty image, not as text past the end.
    QTest::newRow("padding past the end")
        << rawPackage(5, "YWJjZ") << Codec::Error::None << Codec::Error::EmptyImage;
    QTest::newRow("writer with an empty image")
        << Codec::build(kBoard, QStringLiteral("fw 3.3Z"), QByteArray()) << Codec::Error::None
        << Codec::Error::EmptyImage;
}

void TestFirmwarePackage::refusesPackages()
{
    QFETCH(QByteArray, package);
    QFETCH(Codec::Error, headerError);
    QFETCH(Codec::Error, bodyError);

    QBuffer device(&package);
    QVERIFY(device.open(QIODevice::ReadOnly));
    const Codec::Header header = Codec::readHeader(device);
    QCOMPARE(header.error, headerError);
    // readText() is called even after a refused header and must pass that header's error on
    // instead of reading.
    const Codec::Body body = Codec::readText(device, header);
    QCOMPARE(body.error, bodyError);
    // A refusal hands out nothing, even where the text itself could be decoded, as "YWJj" could.
    QVERIFY(body.text.isEmpty());
    QCOMPARE(body.imageSize, qint64(0));
}

void TestFirmwarePackage::writerLayout()
{
    // Every field where a bootloader tool expects it, byte for byte.
    QCOMPARE(Codec::build(0x01020304, QStringLiteral("ab"), QByteArray("IMG")),
             QByteArray("\xf0\x10\x42\x42\x04\x03\x02\x01\x04\x00\x00\x00"
                        "YWI=IMG",
                        19));
    // Without '=' the stored length is 3, and the zero byte that aligns the image is not counted
    // in it. The explicit 19 is needed because the expected bytes contain zeros.
    QCOMPARE(Codec::build(0xA0B0C0D0, QStringLiteral("ab"), QByteArray("IMG"),
                          Codec::Base64Padding::Omitted),
             QByteArray("\xf0\x10\x42\x42\xd0\xc0\xb0\xa0\x03\x00\x00\x00"
                        "YWI\0IMG",
                        19));
}

void TestFirmwarePackage::excessOverSpace_data()
{
    QTest::addColumn<qint64>("imageSize");
    QTest::addColumn<quint32>("space");
    QTest::addColumn<qint64>("excess");

    QTest::newRow("exactly the space") << qint64(65536) << quint32(65536) << qint64(0);
    QTest::newRow("one byte over") << qint64(65537) << quint32(65536) << qint64(1);
    QTest::newRow("well under") << qint64(4) << quint32(65536) << qint64(0);
    QTest::newRow("no space") << qint64(4) << quint32(0) << qint64(4);
    // Cut to 32 bits this size would be 1 and appear to fit; in 64 bits the excess is 0x100000001
    // - 0xFFFFFFFF = 2.
    QTest::newRow("beyond 32 bits") << qint64(0x100000001LL) << quint32(0xFFFFFFFF) << qint64(2);
}

void TestFirmwarePackage::excessOverSpace()
{
    QFETCH(qint64, imageSize);
    QFETCH(quint32, space);
    QFETCH(qint64, excess);
    QCOMPARE(Codec::excessOver(imageSize, space), excess);
}

void TestFirmwarePackage::elidedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("short") << "Vorlan2 fw 3.3Z"
                           << "Vorlan2 fw 3.3Z";
    QTest::newRow("four lines") << "a\nb\nc\nd"
                                << "a\nb\nc\nd";
    // The fifth line goes together with the line break before it, so the ellipsis follows "d"
    // directly.
    QTest::newRow("five lines") << "a\nb\nc\nd\ne"
                                << "a\nb\nc\nd" + ellipsis;
    // The limit itself is still shown whole, without an ellipsis.
    QTest::newRow("160 characters") << QString(160, 'x') << QString(160, 'x');
    QTest::newRow("64 KiB on one line") << QString(65536, 'x') << QString(160, 'x') + ellipsis;
    // A character outside the BMP across the cut is left out whole.
    QTest::newRow("pair across the cut")
        << QString(159, 'x') + QString::fromUtf8("\xf0\x9f\x98\x80")
        << QString(159, 'x') + ellipsis;
}

// The window shows a long package text elided, never the whole of it.
void TestFirmwarePackage::elidedText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(PackageText::elided(text), shown);
}

// The tests need only a QCoreApplication, so no display is required. The .moc include below is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestFirmwarePackage)
#include "tst_firmwarepackage.moc"
