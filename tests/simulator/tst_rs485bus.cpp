// The simulated RS-485 bus on its own clock: wire time, scan slots,
// collisions, line speed, and the UART bootloader's requests, its status read
// back with the updater's own decoder.
#include "dfustatus.h"
#include "rs485busmodel.h"
#include "statusdecoding.h"
#include "uartbootloaderfault.h"
#include "uartframecodec.h"
#include "uartframereceiver.h"

#include <QtTest>
#include <cmath>

namespace {
constexpr int kBaud = 115200;
// 10 bit times per byte at 115200.
constexpr double kByteMicros = 1e7 / kBaud;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

qint64 ceilMicros(double micros)
{
    return qint64(std::ceil(micros));
}

// What the host receives, cut into frames by the product's receiver.
QVector<UARTMessage> framesOf(const QByteArray &bytes)
{
    UARTFrameReceiver receiver;
    return receiver.feed(bytes);
}
} // namespace

class TestRs485Bus : public QObject
{
    Q_OBJECT

private slots:
    void wireTimeBothWays();
    void scanRepliesInAddressSlots();
    void devicesTalkingAtOnceCollide();
    void anotherLineSpeedIsNoise();
    void requests();
    void restart();
    void faultTexts_data();
    void faultTexts();

private:
    // Sends one frame at `at` and returns the device's status at `when`.
    static DFUStatus statusAt(Rs485BusModel &bus, quint8 address, qint64 at);
};

DFUStatus TestRs485Bus::statusAt(Rs485BusModel &bus, quint8 address, qint64 at)
{
    bus.toHost(at);
    bus.fromHost(UARTFrameCodec::encode(address, hex("03")), at, kBaud);
    const qint64 due = bus.nextToHostMicros();
    const QVector<UARTMessage> frames = framesOf(bus.toHost(due));
    DFUStatus status;
    status.flags = 0xEE;
    if (frames.size() == 1 && frames[0].address == address)
        decodeUartStatus(frames[0].payload, &status);
    return status;
}

void TestRs485Bus::wireTimeBothWays()
{
    Rs485BusModel bus;
    UartBootloaderModel &device = bus.addBootloader(5);
    device.setIdentity("X1");
    bus.fromHost(UARTFrameCodec::encode(5, hex("06")), 1000, kBaud);

    // 5 bytes in (the device acts at the next whole microsecond), the
    // device's turnaround, 28 bytes out.
    const UartBootloaderTiming timing;
    const qint64 heard = ceilMicros(1000 + 5 * kByteMicros);
    const qint64 due = ceilMicros(heard + timing.turnaroundMicros + 28 * kByteMicros);
    QCOMPARE(bus.nextToHostMicros(), due);
    QVERIFY(bus.toHost(due - 1).isEmpty());
    const QVector<UARTMessage> frames = framesOf(bus.toHost(due));
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].address, uint8_t(5));
    QCOMPARE(frames[0].payload, QByteArray("X1") + QByteArray(22, '\0'));
    QCOMPARE(bus.nextToHostMicros(), -1);
    QCOMPARE(bus.bytesFromHost(), 5);
    QCOMPARE(bus.bytesToHost(), 28);

    // A second request queues behind the first on the host's line.
    bus.fromHost(UARTFrameCodec::encode(5, QByteArray(249, '\x02')), 0, kBaud);
    bus.fromHost(UARTFrameCodec::encode(5, hex("03")), 0, kBaud);
    QCOMPARE(bus.nextToHostMicros(), ceilMicros(ceilMicros(1000 + 263 * kByteMicros) +
                                                timing.turnaroundMicros + 19 * kByteMicros));
}

void TestRs485Bus::scanRepliesInAddressSlots()
{
    Rs485BusModel bus;
    bus.addBootloader(7);
    bus.addBootloader(3);
    bus.fromHost(UARTFrameCodec::encode(255, hex("06")), 0, kBaud);

    // The host's slot at 115200: 5000000 / 115200 = 43.4, so 43 ms each.
    const qint64 heard = ceilMicros(5 * kByteMicros) + UartBootloaderTiming().turnaroundMicros;
    for (const int address : {3, 7}) {
        const qint64 due = ceilMicros(heard + address * 43000 + 28 * kByteMicros);
        QCOMPARE(bus.nextToHostMicros(), due);
        const QVector<UARTMessage> frames = framesOf(bus.toHost(due));
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames[0].address, uint8_t(address));
    }
    QCOMPARE(bus.collisions(), 0);
}

void TestRs485Bus::devicesTalkingAtOnceCollide()
{
    Rs485BusModel bus;
    bus.addBootloader(4).setIdentity("one");
    bus.addBootloader(4).setIdentity("two");
    bus.fromHost(UARTFrameCodec::encode(4, hex("06")), 0, kBaud);
    QCOMPARE(bus.collisions(), 1);
    const QByteArray received = bus.toHost(1000000);
    QCOMPARE(received.size(), 28);
    QVERIFY(framesOf(received).isEmpty());

    // The same bits from both are the same signal.
    Rs485BusModel twins;
    twins.addBootloader(4);
    twins.addBootloader(4);
    twins.fromHost(UARTFrameCodec::encode(4, hex("06")), 0, kBaud);
    QCOMPARE(framesOf(twins.toHost(1000000)).size(), 1);
}

void TestRs485Bus::anotherLineSpeedIsNoise()
{
    Rs485BusModel bus;
    bus.addBootloader(5);
    bus.fromHost(UARTFrameCodec::encode(5, hex("06")), 0, 9600);
    QCOMPARE(bus.garbledBytes(), 5);
    QCOMPARE(bus.nextToHostMicros(), -1);
    QVERIFY(bus.hostFrames().isEmpty());
    // Within 2 % is the same rate to a UART.
    bus.fromHost(UARTFrameCodec::encode(5, hex("06")), 100000, 113000);
    QVERIFY(bus.nextToHostMicros() > 0);
}

void TestRs485Bus::requests()
{
    Rs485BusModel bus;
    UartBootloaderModel &device = bus.addBootloader(5);
    UartBootloaderTiming timing = UartBootloaderTiming::instant();
    timing.eraseMicrosPerKiB = 1000;
    timing.blockProgramMicros = 2000;
    device.setTiming(timing);
    device.setSpace(4096);
    device.setDescription("Boot S");
    const auto send = [&bus](const QByteArray &payload, qint64 at) {
        bus.fromHost(UARTFrameCodec::encode(5, payload), at, kBaud);
    };

    DFUStatus status = statusAt(bus, 5, 0);
    QCOMPARE(status.flags, quint8(0));
    QCOMPARE(status.space, 4096u);
    QCOMPARE(status.boardId, UartBootloaderModel::kDefaultBoardId);

    // The whole area, 4 pages of 1 ms each, counted from the end of the frame.
    send(hex("0102"), 10000);
    const qint64 erased = ceilMicros(10000 + 6 * kByteMicros) + 4000;
    QCOMPARE(statusAt(bus, 5, erased - 1000).flags, quint8(DFUStatus::kErasing));
    QCOMPARE(statusAt(bus, 5, erased).flags, quint8(0));
    QVERIFY(!device.firmwareValid());

    send(hex("01010c000000"), 100000);
    QCOMPARE(statusAt(bus, 5, 110000).address, 12u);
    send(hex("02") + QByteArray(248, '\x11'), 120000);
    // Programming a whole block takes its 2 ms, from the frame's end; a block
    // meanwhile is refused as busy.
    const qint64 programmed = ceilMicros(120000 + 253 * kByteMicros) + 2000;
    send(hex("02") + QByteArray(4, '\x22'), programmed - 1600);
    status = statusAt(bus, 5, programmed - 800);
    QCOMPARE(status.flags, quint8(DFUStatus::kProgramming));
    QCOMPARE(status.errorCode, quint8(2));
    QCOMPARE(status.address, 12u + 248);
    // Setting the address clears the error; past the end is error 3.
    send(hex("01010010000000").left(6), programmed + 2000);
    send(hex("02") + QByteArray(1, '\x33'), programmed + 3000);
    status = statusAt(bus, 5, programmed + 4000);
    QCOMPARE(status.errorCode, quint8(3));
    QCOMPARE(device.flashContents().mid(12, 248), QByteArray(248, '\x11'));

    send(hex("0810"), 400000);
    QCOMPARE(device.storageErases(), 1);
    QCOMPARE(statusAt(bus, 5, 400000 + 1000).flags, quint8(DFUStatus::kErasing));

    // The description: a byte the host skips, the text, a zero.
    send(hex("04"), 500000);
    const QVector<UARTMessage> frames = framesOf(bus.toHost(600000));
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].payload, hex("04") + "Boot S" + '\0');
    // Unknown and malformed requests have no effect and no reply.
    send(hex("0102ff"), 700000);
    send(hex("09"), 700000);
    QCOMPARE(bus.nextToHostMicros(), -1);
    QCOMPARE(device.receivedRequests().mid(device.receivedRequests().size() - 2),
             (QList<QByteArray>{hex("0102ff"), hex("09")}));
    QCOMPARE(statusAt(bus, 5, 800000).flags, quint8(0));
}

void TestRs485Bus::restart()
{
    Rs485BusModel bus;
    UartBootloaderModel &device = bus.addBootloader(5);
    UartBootloaderTiming timing = UartBootloaderTiming::instant();
    timing.restartMicros = 100000;
    device.setTiming(timing);
    // Kind 4: back in the bootloader once restarted; deaf meanwhile.
    bus.fromHost(UARTFrameCodec::encode(5, hex("0104")), 0, kBaud);
    QCOMPARE(statusAt(bus, 5, 50000).flags, quint8(0xEE));
    QCOMPARE(statusAt(bus, 5, 200000).flags, quint8(0));
    // Kind 5 with a valid firmware: the firmware runs, the bootloader is gone.
    QVERIFY(device.firmwareValid());
    bus.fromHost(UARTFrameCodec::encode(5, hex("0105")), 300000, kBaud);
    QVERIFY(device.isRunningFirmware());
    QCOMPARE(statusAt(bus, 5, 900000).flags, quint8(0xEE));
}

void TestRs485Bus::faultTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("value");

    using F = UartBootloaderFault;
    using R = UartBootloaderFault::Request;
    QTest::newRow("defaults") << "badsum" << true << int(F::BadChecksum) << int(R::Any) << 0 << 1
                              << 0;
    QTest::newRow("all of it") << "silent:status@2*3" << true << int(F::Silent) << int(R::Status)
                               << 2 << 3 << 0;
    QTest::newRow("for good") << "vanish:data@4*all" << true << int(F::Vanish) << int(R::Data) << 4
                              << -1 << 0;
    QTest::newRow("hex value") << "busy=0x13" << true << int(F::Busy) << int(R::Any) << 0 << 1
                               << 0x13;
    QTest::newRow("shorter") << "wronglen:identify=-3" << true << int(F::WrongLength)
                             << int(R::Identify) << 0 << 1 << -3;
    QTest::newRow("error code") << "writeerror=7" << true << int(F::WriteError) << int(R::Any) << 0
                                << 1 << 7;
    for (const char *bad : {"loud", "badsum:everything", "writeerror=256", "split=1", "stray=0",
                            "late=-5", "wrongaddr", "silent=3", "badsum@", "badsum*none"}) {
        QTest::newRow(bad) << bad << false << 0 << 0 << 0 << 0 << 0;
    }
}

void TestRs485Bus::faultTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);

    QString error;
    const UartBootloaderFault fault = UartBootloaderFault::parse(text, &error);
    QCOMPARE(error.isEmpty(), ok);
    if (!ok)
        return;
    QFETCH(int, kind);
    QFETCH(int, request);
    QFETCH(int, skip);
    QFETCH(int, count);
    QFETCH(int, value);
    QCOMPARE(int(fault.kind), kind);
    QCOMPARE(int(fault.request), request);
    QCOMPARE(fault.skip, skip);
    QCOMPARE(fault.count, count);
    QCOMPARE(fault.value, value);
}

QTEST_GUILESS_MAIN(TestRs485Bus)
#include "tst_rs485bus.moc"
