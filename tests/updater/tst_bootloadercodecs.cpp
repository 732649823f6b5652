// The bootloaders' requests and replies as bytes, from the protocol's own
// examples. The status records are tested with their decoding (tst_dfustatus).
#include "uartbootloadercodec.h"
#include "usbbootloadercodec.h"

#include <QtTest>

namespace {
// A report payload: the given bytes, then zeros to its 63 bytes.
QByteArray report(const char *hex)
{
    QByteArray bytes = QByteArray::fromHex(hex);
    // A zero or negative count gives an empty QByteArray, so hex that already fills the payload
    // gets no padding and longer hex would come back uncut.
    bytes.append(QByteArray(UsbBootloaderCodec::kReportPayload - bytes.size(), '\0'));
    return bytes;
}
} // namespace

// Qt Test calls the slot ending in _data first and then runs its partner once per row, so the
// column names in the one must match the QFETCH names in the other. A new case is normally just a
// new row. The class is declared in a .cpp file, which is why the generated moc file is included
// at the end.
class TestBootloaderCodecs : public QObject
{
    Q_OBJECT

private slots:
    void usbCommands_data();
    void usbCommands();
    void usbRestartKinds();
    void usbDataReports_data();
    void usbDataReports();
    void usbDescription_data();
    void usbDescription();
    void uartRequests_data();
    void uartRequests();
    void uartReplies_data();
    void uartReplies();
};

void TestBootloaderCodecs::usbCommands_data()
{
    using Command = UsbBootloaderCodec::Command;
    // The command travels through the table as a plain int, a type Qt already knows, and is cast
    // back to the enum in usbCommands().
    QTest::addColumn<int>("code");
    QTest::addColumn<quint32>("argument");
    QTest::addColumn<QByteArray>("payload");
    // The code comes first, then the argument as four bytes, lowest first: 56 is 0x38, so 01 38 00
    // 00 00.
    QTest::newRow("SET_ADDRESS 56") << int(Command::SetAddress) << 56u << report("0138000000");
    QTest::newRow("SET_ADDRESS 0") << int(Command::SetAddress) << 0u << report("01");
    // 70000 is 0x00011170, which gives 70 11 01 00 after the code. Three non-zero bytes of
    // different value make a wrong byte order show.
    QTest::newRow("ERASE of an image of 70000 bytes")
        << int(Command::Erase) << 70000u << report("0270110100");
    // A zero argument looks the same as the padding, so the expected bytes need to name the code
    // alone.
    QTest::newRow("restart the bootloader")
        << int(Command::RestartBootloader) << 0u << report("04");
    QTest::newRow("start the firmware") << int(Command::StartFirmware) << 0u << report("05");
    QTest::newRow("erase the configuration storage")
        << int(Command::EraseConfigStorage) << 0u << report("10");
    QTest::newRow("largest argument")
        << int(Command::SetAddress) << 0xFFFFFFFFu << report("01ffffffff");
}

void TestBootloaderCodecs::usbCommands()
{
    QFETCH(int, code);
    QFETCH(quint32, argument);
    QFETCH(QByteArray, payload);
    // Both sides are compared as hex, so a mismatch prints as readable digits.
    QCOMPARE(UsbBootloaderCodec::command(UsbBootloaderCodec::Command(code), argument).toHex(),
             payload.toHex());
}

// Only the two restarts travel as a reboot kind: 2 would erase the firmware,
// 0x10 the storage.
void TestBootloaderCodecs::usbRestartKinds()
{
    using Command = UsbBootloaderCodec::Command;
    // SetAddress is neither of the two accepted results, so it serves as a marker: it must be
    // replaced on success and still be there after a refusal.
    Command code = Command::SetAddress;
    QVERIFY(UsbBootloaderCodec::restartCommand(4, &code));
    QCOMPARE(code, Command::RestartBootloader);
    QVERIFY(UsbBootloaderCodec::restartCommand(5, &code));
    QCOMPARE(code, Command::StartFirmware);
    // 0x104 has 4 as its low byte, so its refusal shows that the kind is compared whole and not
    // cut to a byte first. The UART restart differs: there 0x105 is sent as 05.
    for (const int kind : {0, 1, 2, 3, 6, 0x10, 0x104, -1}) {
        code = Command::SetAddress;
        QVERIFY2(!UsbBootloaderCodec::restartCommand(kind, &code),
                 qPrintable(QString::number(kind)));
        QCOMPARE(code, Command::SetAddress);
    }
}

void TestBootloaderCodecs::usbDataReports_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<QByteArray>("payload");
    // The bytes run from 0xA0 to 0xD7 without a repeat, so a shifted, swapped or dropped byte
    // changes the result.
    QByteArray full(56, '\0');
    for (int i = 0; i < full.size(); ++i)
        full[i] = char(0xA0 + i);
    // Seven zero bytes precede the data, and 7 + 56 makes the full 63. The data therefore starts
    // at the same place however short the piece is, as the next row shows.
    QTest::newRow("56 bytes fill the report") << full << QByteArray(7, '\0') + full;
    QTest::newRow("one byte, zeros after it") << QByteArray("\x5a") << report("000000000000005a");
    QTest::newRow("nothing: all zeros") << QByteArray() << report("");
    // An empty result means the piece was refused. That differs from an empty piece, which still
    // gives a full report of 63 zeros.
    QTest::newRow("57 bytes do not fit") << QByteArray(57, 'x') << QByteArray();
}

void TestBootloaderCodecs::usbDataReports()
{
    QFETCH(QByteArray, piece);
    QFETCH(QByteArray, payload);
    QCOMPARE(UsbBootloaderCodec::dataReport(piece).toHex(), payload.toHex());
}

void TestBootloaderCodecs::usbDescription_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("text");
    // The length is passed explicitly because a QByteArray made from a bare literal would stop at
    // the embedded zero. The text has 24 characters, then come the zero and 7 more bytes, 32
    // together.
    QTest::newRow("up to the zero byte")
        << QByteArray("Vorlan2 bootloader 1.4 S\0garbage", 32) << "Vorlan2 bootloader 1.4 S";
    QTest::newRow("32 bytes without a zero") << QByteArray(32, 'A') << QString(32, 'A');
    QTest::newRow("never past 32 bytes") << QByteArray(40, 'B') << QString(32, 'B');
    // 0xe9 and 0xfc are é and ü in Latin-1 but do not form valid UTF-8 here, so decoding as UTF-8
    // would fail this row.
    QTest::newRow("Latin-1") << QByteArray("boot \xe9\xfc") << QString::fromUtf8("boot éü");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("zero first") << QByteArray("\0abc", 4) << QString();
}

void TestBootloaderCodecs::usbDescription()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, text);
    QCOMPARE(UsbBootloaderCodec::parseDescription(payload), text);
}

void TestBootloaderCodecs::uartRequests_data()
{
    using Codec = UartBootloaderCodec;
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("bytes");
    // The requests are built here, while the table is filled, so uartRequests() has nothing left
    // to do but compare.
    QTest::newRow("identify") << Codec::identify() << QByteArray::fromHex("06");
    QTest::newRow("status") << Codec::statusRequest() << QByteArray::fromHex("03");
    QTest::newRow("description") << Codec::descriptionRequest() << QByteArray::fromHex("04");
    // Firmware erase and address setting both start with 01, followed by the same codes as over
    // USB, 02 and 01. Unlike a USB report, the request is not padded.
    QTest::newRow("erase the firmware") << Codec::eraseFirmware() << QByteArray::fromHex("0102");
    QTest::newRow("SET_ADDRESS 248")
        << Codec::setAddress(248) << QByteArray::fromHex("0101f8000000");
    // Four different bytes pin the order: 0x12345678 goes out as 78 56 34 12.
    QTest::newRow("SET_ADDRESS 0x12345678")
        << Codec::setAddress(0x12345678) << QByteArray::fromHex("010178563412");
    QTest::newRow("write three bytes")
        << Codec::data(QByteArray::fromHex("aabbcc")) << QByteArray::fromHex("02aabbcc");
    // A write of nothing is still a request of one byte, so an empty result remains free to mean
    // refusal, as it does for 249 bytes.
    QTest::newRow("write nothing") << Codec::data(QByteArray()) << QByteArray::fromHex("02");
    // 248 bytes is the largest piece accepted, which makes a request of 249 bytes with its leading
    // 02.
    QTest::newRow("write 248 bytes")
        << Codec::data(QByteArray(248, '\x11')) << QByteArray(1, '\x02') + QByteArray(248, '\x11');
    QTest::newRow("249 bytes do not fit") << Codec::data(QByteArray(249, '\x11')) << QByteArray();
    // Kind 0 adds no second byte: the request is 01 alone, not 01 00.
    QTest::newRow("restart kind 0") << Codec::restart(0) << QByteArray::fromHex("01");
    QTest::newRow("restart kind 4") << Codec::restart(4) << QByteArray::fromHex("0104");
    QTest::newRow("restart kind 0x105: its low byte")
        << Codec::restart(0x105) << QByteArray::fromHex("0105");
    QTest::newRow("erase the configuration storage")
        << Codec::eraseConfigStorage() << QByteArray::fromHex("0810");
}

void TestBootloaderCodecs::uartRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, bytes);
    QCOMPARE(request.toHex(), bytes.toHex());
}

void TestBootloaderCodecs::uartReplies_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<bool>("scanReply");
    // The same payload is read in two ways: the identity starts at the first byte, the description
    // at the second. Both end at the first zero, so X1 padded to 24 bytes gives "X1" and "1".
    QTest::newRow("identity X1 in a scan slot") << QByteArray("X1").leftJustified(24, '\0') << "1"
                                                << "X1" << true;
    QTest::newRow("description after its first byte")
        << QByteArray("\x04Vorlan2 RS485 boot 2.1\0tail", 28) << "Vorlan2 RS485 boot 2.1"
        << "\x04Vorlan2 RS485 boot 2.1" << false;
    QTest::newRow("one byte: empty description")
        << QByteArray("\x04") << QString() << "\x04" << false;
    QTest::newRow("empty") << QByteArray() << QString() << QString() << false;
    // One byte more than the 24 of the scan reply above is enough to be refused as one. With no
    // zero in the payload, both texts run to its end: 25 characters for the identity, 24 for the
    // description.
    QTest::newRow("25 bytes are no scan reply")
        << QByteArray(25, 'a') << QString(24, 'a') << QString(25, 'a') << false;
}

void TestBootloaderCodecs::uartReplies()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, description);
    QFETCH(QString, identity);
    QFETCH(bool, scanReply);
    QCOMPARE(UartBootloaderCodec::parseDescription(payload), description);
    QCOMPARE(UartBootloaderCodec::parseIdentity(payload), identity);
    QCOMPARE(UartBootloaderCodec::isScanReply(payload), scanReply);
}

// No application object is created, as these tests need neither an event loop nor a window.
QTEST_APPLESS_MAIN(TestBootloaderCodecs)
#include "tst_bootloadercodecs.moc"
