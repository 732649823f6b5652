/*
 * Checks how the bootloaders' status records are decoded over HID and UART, how error codes become
 * texts, and that a record survives a trip through QVariant. One helper builds the record's bytes
 * for both transports; the UART tests put one more byte in front. The two decoders differ in two
 * ways that the tests keep apart: HID converts a space above the flash base and ignores trailing
 * bytes, while UART does neither. A refused record must leave the caller's status untouched.
 */
#include "dfustatus.h"
#include "lewords.h"
#include "statusdecoding.h"

#include <QVariant>
#include <QtTest>

namespace {

// Two single bytes and three words make 14 bytes: flags at 0, error code at 1, address at 2, space
// at 6 and board at 10.
QByteArray payload(quint8 flags, quint8 errorCode, quint32 address, quint32 space, quint32 board)
{
    return QByteArray(1, char(flags)) + char(errorCode) + leWords({address, space, board});
}

} // namespace

class TestDFUStatus : public QObject
{
    Q_OBJECT

private slots:
    void decodesHidStatus_data();
    void decodesHidStatus();
    void refusesShortHidStatus();
    void decodesUartStatus();
    void uartStatusOfAnotherLength_data();
    void uartStatusOfAnotherLength();
    void errorTexts_data();
    void errorTexts();
    void travelsInVariant();
};

void TestDFUStatus::decodesHidStatus_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("space");

    QTest::newRow("size as it stands")
        << payload(0x13, 7, 0x00012345, 65536, 0x1234ABCD) << quint32(65536);
    // A space above 0x08000000 is taken as an end address and the base is subtracted: 0x08010000
    // becomes 0x10000, which is 65536.
    QTest::newRow("end address above the flash base")
        << payload(0x13, 7, 0x00012345, 0x08000000 + 65536, 0x1234ABCD) << quint32(65536);
    // The comparison is strict: the base itself is kept as a size instead of becoming 0, while one
    // more gives 1.
    QTest::newRow("exactly the flash base stays")
        << payload(0x13, 7, 0x00012345, 0x08000000, 0x1234ABCD) << quint32(0x08000000);
    QTest::newRow("one above the flash base")
        << payload(0x13, 7, 0x00012345, 0x08000001, 0x1234ABCD) << quint32(1);
    // 0xFFFFFFFF - 0x08000000 = 0xF7FFFFFF; there is no upper bound on the result.
    QTest::newRow("largest word") << payload(0x13, 7, 0x00012345, 0xFFFFFFFF, 0x1234ABCD)
                                  << quint32(0xF7FFFFFF);
    // 14 + 49 makes 63 bytes. The filler is not zero, so reading past the record would show in the
    // fields.
    QTest::newRow("bytes after the record ignored")
        << payload(0x13, 7, 0x00012345, 1024, 0x1234ABCD) + QByteArray(49, '\xee') << quint32(1024);
}

// The rows vary the space alone, so the other four fields are compared with fixed values.
void TestDFUStatus::decodesHidStatus()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, space);

    DFUStatus status;
    QVERIFY(decodeHidStatus(bytes, &status));
    QCOMPARE(status.flags, quint8(0x13));
    QCOMPARE(status.errorCode, quint8(7));
    QCOMPARE(status.address, quint32(0x00012345));
    QCOMPARE(status.space, space);
    QCOMPARE(status.boardId, quint32(0x1234ABCD));
}

void TestDFUStatus::refusesShortHidStatus()
{
    const QByteArray full = payload(1, 2, 3, 4, 5);
    DFUStatus status;
    // 77 differs from the 5 in the record, so a decoder that wrote the field before checking the
    // length would be caught.
    status.boardId = 77;
    QVERIFY(!decodeHidStatus(full.left(kHidStatusSize - 1), &status));
    QVERIFY(!decodeHidStatus(QByteArray(), &status));
    QCOMPARE(status.boardId, quint32(77));
}

void TestDFUStatus::decodesUartStatus()
{
    // The first byte is not examined; the fields follow one byte later than
    // in the HID record, and a space above the flash base is not an address.
    const QByteArray bytes =
        QByteArray(1, '\x03') + payload(0x13, 7, 0x00012345, 0x08000000 + 1, 0x1234ABCD);
    DFUStatus status;
    QVERIFY(decodeUartStatus(bytes, &status));
    QCOMPARE(status.flags, quint8(0x13));
    QCOMPARE(status.errorCode, quint8(7));
    QCOMPARE(status.address, quint32(0x00012345));
    QCOMPARE(status.space, quint32(0x08000001));
    QCOMPARE(status.boardId, quint32(0x1234ABCD));
}

void TestDFUStatus::uartStatusOfAnotherLength_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("14, the HID record") << 14;
    QTest::newRow("16") << 16;
}

// The length must match exactly. Unlike the HID record, one with a byte too many is refused too.
void TestDFUStatus::uartStatusOfAnotherLength()
{
    QFETCH(int, size);
    const QByteArray full = QByteArray(1, '\0') + payload(1, 2, 3, 4, 5);
    // Ties the helper to the decoder's constant: if the record grew, the rows 14 and 16 would no
    // longer sit on either side of the right length.
    QCOMPARE(full.size(), kUartStatusSize);
    DFUStatus status;
    status.boardId = 77;
    // The extra zero byte lets left() deliver 16 bytes; without it the longest row would be cut to
    // the valid 15 and be accepted.
    QVERIFY(!decodeUartStatus((full + QByteArray(1, '\0')).left(size), &status));
    QCOMPARE(status.boardId, quint32(77));
}

void TestDFUStatus::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    // The position in the list is the error code, so the order matters and the loop's bound of 9
    // must follow the list's length.
    const char *const known[] = {"no error",
                                 "flash operation",
                                 "busy",
                                 "invalid address",
                                 "alignment error",
                                 "write to non-erased area",
                                 "read/write protected",
                                 "crc error",
                                 "overrun"};
    for (int code = 0; code < 9; ++code)
        QTest::addRow("%d", code) << code << QString::fromLatin1(known[code]);
    // 9 is the first code past the list, 255 the largest the record's single byte can hold, and -1
    // would index before the list.
    for (int code : {9, 255, -1})
        QTest::addRow("%d", code) << code << QStringLiteral("unknown error");
}

void TestDFUStatus::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(statusText(code), text);
}

void TestDFUStatus::travelsInVariant()
{
    // Queued info signals carry the record by this name across threads.
    registerDFUStatusMetaType();
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 looks a type up by name with fromName(); the older type() is deprecated there, hence
    // the two branches.
    QCOMPARE(QMetaType::fromName("DFUStatus").id(), qMetaTypeId<DFUStatus>());
#else
    QCOMPARE(QMetaType::type("DFUStatus"), qMetaTypeId<DFUStatus>());
#endif

    DFUStatus status;
    status.flags = DFUStatus::kProgramming;
    status.address = 56;
    status.boardId = 0xCAFE;
    const QVariant variant = QVariant::fromValue(status);
    QCOMPARE(QString::fromLatin1(variant.typeName()), QStringLiteral("DFUStatus"));
    // The record is compared as a whole with its own operator, which covers the fields left at
    // their defaults as well.
    QVERIFY(variant.value<DFUStatus>() == status);
}

QTEST_GUILESS_MAIN(TestDFUStatus)
#include "tst_dfustatus.moc"
