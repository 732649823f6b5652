/*
 * Drives emulated bootloader boards over a simulated USB bus and checks what the host sees of
 * them: enumeration, reports, bulk writes, reboots and unplugging. A test prepares the model
 * behind a board, acts on it through a HIDProxyDesktop, then compares the host's view with the
 * model's own record of address and flash. The lab lives from initTestCase() to cleanupTestCase();
 * init() plugs the first board afresh, so a test may leave it changed or unplugged. Effects that
 * can lag behind a call are waited for with the QTRY macros.
 */
#include "bootloaderhost.h"
#include "devicelab.h"
#include "hidproxydesktop.h"

#include <QSerialPortInfo>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The lab's USB HID bootloader from the host's side: hidapi's hidraw code and
// libusb's usbfs code, through the HID transport. libusb keeps one process-wide
// view of the bus that only hears the lab which existed when it started, so
// the whole binary shares one lab; every test starts with a fresh bootloader.
class TestBootloaderLab : public QObject
{
    Q_OBJECT

private:
    static constexpr int kBoards = 3;
    std::unique_ptr<DeviceLab> m_lab;

    BootloaderModel &bootloader() { return m_lab->bootloader(); }

    // Enumerates anew through its own proxy, so the answer doesn't depend on a handle a test holds
    // open. It matches on vendor and product only, so a plugged spare board would count as well.
    bool listed()
    {
        HIDProxyDesktop proxy;
        return !proxy.devices(DeviceIds::kVendorId, DeviceIds::kBootloaderProductId, QString())
                    .isEmpty();
    }

private slots:
    void initTestCase()
    {
        // Spare boards for the test of several; the others see the first one only.
        m_lab = std::make_unique<DeviceLab>(DeviceLab::Fan, kBoards);
        QVERIFY2(m_lab->isValid(), qPrintable(m_lab->errorString()));
    }
    void init() { QVERIFY2(BootloaderHost::plugFresh(*m_lab), qPrintable(m_lab->errorString())); }
    // The spare boards leave the bus whatever the test did with them.
    void cleanup()
    {
        // Starts at 1 because init() replaces board 0 itself. This runs after tests that never
        // plugged a spare too, so unplugging an absent board has to be harmless.
        for (int board = 1; board < kBoards; ++board)
            m_lab->unplugBootloader(board);
    }
    void cleanupTestCase() { m_lab.reset(); }

    void sitsBesideTheFan()
    {
        bool fanListed = false;
        const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo &port : ports)
            fanListed = fanListed || port.portName() == m_lab->fanPortName();
        QVERIFY(fanListed);
        HIDProxyDesktop proxy;
        // With empty filters the whole HID list comes back, as vendor:product:serial. Exactly one
        // entry shows that neither the fan nor a spare board turns up as a HID device.
        QCOMPARE(proxy.devices(QString(), QString()),
                 QStringList{QStringLiteral("1209:7a32:VL2F-000417")});

        m_lab->unplugBootloader();
        QVERIFY(!listed());
        QVERIFY(m_lab->isFanPlugged());
    }

    void boardsSitSideBySide()
    {
        for (int board = 1; board < kBoards; ++board) {
            QVERIFY2(BootloaderHost::plugFresh(*m_lab, board), qPrintable(m_lab->errorString()));
            // Without valid firmware the flash is erased, so the bulk block below can be
            // programmed with no erase command first.
            m_lab->bootloader(board).setFirmwareValid(false);
        }
        HIDProxyDesktop proxy;
        QStringList names = proxy.devices(QString(), QString());
        // Enumeration order is not part of what is tested, so the names are sorted before the
        // comparison.
        names.sort();
        QCOMPARE(names, QStringList({QStringLiteral("1209:7a32:VL2F-000417"),
                                     QStringLiteral("1209:7a32:VL2F-000418"),
                                     QStringLiteral("1209:7a32:VL2F-000419")}));

        // A command to one board reaches that board's model only, over its
        // hidraw node and over usbfs alike.
        HIDProxyDesktop second;
        QVERIFY(second.setDevice(QStringLiteral("1209:7a32:VL2F-000418")));
        QVERIFY(second.send(BootloaderHost::command(BootloaderModel::SetAddress, 0x40),
                            BootloaderModel::kCommandReport));
        // The status comes without its report ID: flags at 0, error at 1, then the address as four
        // little-endian bytes from offset 2.
        QCOMPARE(qFromLittleEndian<quint32>(BootloaderHost::status(second).constData() + 2), 0x40u);
        QVERIFY(second.bulkWrite(1, QByteArray(512, 'b'), 1000));
        QTRY_COMPARE(m_lab->bootloader(1).flashWrites().size(), 1);
        // The block went to the address set over hidraw and moved it on by its length: 0x40 + 512
        // = 0x240. Both routes therefore reach the same model.
        QCOMPARE(m_lab->bootloader(1).address(), 0x240u);
        for (int board : {0, 2}) {
            QCOMPARE(m_lab->bootloader(board).address(), 0u);
            QVERIFY(m_lab->bootloader(board).flashWrites().isEmpty());
        }

        cleanup();
        QCOMPARE(proxy.devices(QString(), QString()),
                 QStringList{QStringLiteral("1209:7a32:VL2F-000417")});
    }

    // Kind 4 restarts the bootloader and kind 5 starts the firmware. With no valid firmware, kind
    // 5 ends in a restart as well, so the device comes back.
    void rebootLeavesTheBus_data()
    {
        QTest::addColumn<bool>("validFirmware");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("comesBack");
        QTest::newRow("restart the bootloader") << true << 4 << true;
        QTest::newRow("start the firmware") << true << 5 << false;
        QTest::newRow("no firmware to start") << false << 5 << true;
    }
    void rebootLeavesTheBus()
    {
        QFETCH(bool, validFirmware);
        QFETCH(int, kind);
        QFETCH(bool, comesBack);
        bootloader().setFirmwareValid(validFirmware);
        BootloaderTiming timing = BootloaderTiming::instant();
        // Long enough to see the bus without it.
        timing.restartMicros = 1000000;
        bootloader().setTiming(timing);
        // Both spies must exist before the command goes out, or a quick departure would be missed.
        QSignalSpy left(m_lab.get(), &DeviceLab::bootloaderUnplugged);
        QSignalSpy started(m_lab.get(), &DeviceLab::firmwareStarted);
        HIDProxyDesktop proxy;
        QVERIFY(BootloaderHost::open(proxy));

        QVERIFY(proxy.send(BootloaderHost::command(quint8(kind)), BootloaderModel::kCommandReport));
        QTRY_COMPARE(left.count(), 1);
        QVERIFY(!listed());
        // Read without waiting, so the lab has to report the firmware start no later than the
        // unplugging.
        QCOMPARE(started.count(), comesBack ? 0 : 1);
        if (!comesBack)
            return;
        // The restart takes one second, well inside the five seconds that QTRY_VERIFY waits by
        // default.
        QTRY_VERIFY(m_lab->isBootloaderPlugged());
        QVERIFY(listed());
        // The descriptor opened before the restart belongs to a device that left.
        QVERIFY(BootloaderHost::status(proxy).isEmpty());
        HIDProxyDesktop fresh;
        QVERIFY(BootloaderHost::open(fresh));
        QCOMPARE(BootloaderHost::status(fresh).size(), BootloaderModel::kStatusBytes);
    }

    void unplugFaultTakesTheDeviceAway()
    {
        // The 1 after the @ is the number of blocks let through first: block 'a' lands and block
        // 'b' takes the device away.
        bootloader().injectFault(BootloaderFault::parse(QStringLiteral("unplug@1"), nullptr));
        bootloader().setFirmwareValid(false);
        QSignalSpy left(m_lab.get(), &DeviceLab::bootloaderUnplugged);
        HIDProxyDesktop proxy;
        QVERIFY(BootloaderHost::open(proxy));
        QVERIFY(proxy.bulkWrite(1, QByteArray(512, 'a'), 1000));
        QVERIFY(!proxy.bulkWrite(1, QByteArray(512, 'b'), 1000));
        // Gone for the very next call, not once the lab has removed its nodes.
        QVERIFY(BootloaderHost::status(proxy).isEmpty());
        QTRY_COMPARE(left.count(), 1);
        // The model outlives its place on the bus, so its write log can still be read. It holds
        // block 'a' alone.
        QCOMPARE(bootloader().flashWrites().size(), 1);
        // An unplugged device stays away.
        QTest::qWait(50);
        QVERIFY(!m_lab->isBootloaderPlugged());
        QVERIFY(!listed());
    }

    void eraseAndProgrammingTakeTheirTime()
    {
        bootloader().setTiming(BootloaderTiming());
        bootloader().setFirmwareValid(false);
        HIDProxyDesktop proxy;
        QVERIFY(BootloaderHost::open(proxy));
        const QByteArray image(1024, 'i');
        QVERIFY(proxy.send(BootloaderHost::command(BootloaderModel::Erase, 1024),
                           BootloaderModel::kCommandReport));
        // Has to be read while the erase still runs. 1024 bytes need 19 reports of 56 bytes, which
        // reach to 1064, so two pages are erased.
        QCOMPARE(BootloaderHost::stateFlags(proxy), quint8(BootloaderModel::EraseRunning));
        QTRY_COMPARE(BootloaderHost::stateFlags(proxy), quint8(0));
        QVERIFY(proxy.bulkWrite(1, image.left(512), 1000));
        // The second half is sent only once the first is programmed and the state flags are clear
        // again.
        QTRY_COMPARE(BootloaderHost::stateFlags(proxy), quint8(0));
        QVERIFY(proxy.bulkWrite(1, image.mid(512), 1000));
        QTRY_COMPARE(BootloaderHost::stateFlags(proxy), quint8(0));
        QCOMPARE(bootloader().flashContents().left(1024), image);
        QCOMPARE(bootloader().address(), 1024u);
    }

    void inputReportsArriveOneByOne()
    {
        bootloader().setStatusInputReports(true);
        HIDProxyDesktop proxy;
        QVERIFY(BootloaderHost::open(proxy));
        for (quint32 address : {10u, 20u, 30u})
            QVERIFY(proxy.send(BootloaderHost::command(BootloaderModel::SetAddress, address),
                               BootloaderModel::kCommandReport));
        // All three commands were sent before the first read, so the reports must have queued up
        // in order, without merging or overwriting each other.
        for (quint32 address : {10u, 20u, 30u}) {
            QCOMPARE(proxy.waitForInput(2000), 1 + BootloaderModel::kStatusBytes);
            const QByteArray report = proxy.inputData(1 + BootloaderModel::kStatusBytes);
            QCOMPARE(report.at(0), char(BootloaderModel::kStatusReport));
            // Input data keeps the report ID in front, which moves the address from offset 2 to
            // offset 3.
            QCOMPARE(qFromLittleEndian<quint32>(report.constData() + 3), address);
        }

        // Reports that nobody reads are gone once the node is closed.
        QVERIFY(proxy.send(BootloaderHost::command(BootloaderModel::SetAddress, 40),
                           BootloaderModel::kCommandReport));
        // Gives the report time to reach the open node. Closing at once could let it arrive after
        // the reopening and spoil the check.
        QTest::qWait(20);
        proxy.close();
        QVERIFY(BootloaderHost::open(proxy));
        QCOMPARE(proxy.waitForInput(100), -1);
    }
};

// Supplies a QCoreApplication without a GUI. The class sits in a .cpp file, so its moc output has
// to be included after it.
QTEST_GUILESS_MAIN(TestBootloaderLab)
#include "tst_bootloaderlab.moc"
