/*
 * Drives the desktop HID proxy against an emulated bootloader and compares what the proxy reports
 * with what the device recorded. The lab is created once in initTestCase(), while init() resets
 * the bootloader and plugs it in again before each data row, so faults, settings and recorded
 * reports do not carry over. A test first sets up the model, calls replug() if it changed
 * something the host reads on connection, and only then opens a proxy of its own. Signals are
 * watched from after the opening, so that the opening itself is not counted.
 */
#include "bootloaderhost.h"
#include "devicelab.h"
#include "hidproxydesktop.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The HID report transport against the lab's emulated USB HID bootloader:
// hidapi's hidraw code and libusb's usbfs code run unchanged, and the tests
// check what reached the device. libusb keeps one process-wide view of the
// bus that only hears the lab which existed when it started, so the whole
// binary shares one lab (without the fan); every test starts with a fresh
// bootloader.
namespace {
// The name under which the proxy lists and opens the device: vendor ID and product ID in
// lower-case hexadecimal, then the serial number, parted by colons.
const QString kName = QStringLiteral("1209:7a32:VL2F-000417");
const QString kMaker = QStringLiteral("Tessel Works");
} // namespace

Q_DECLARE_METATYPE(UsbClassTriple)

class TestHIDProxyLab : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DeviceLab> m_lab;

    BootloaderModel &bootloader() { return m_lab->bootloader(); }

    // Plugs the bootloader in again, so that identity changes take effect.
    void replug()
    {
        // Unlike init(), this does not reset the model: a reset would undo the very change that
        // the test wants the host to see.
        m_lab->unplugBootloader();
        QVERIFY2(m_lab->plugBootloader(), qPrintable(m_lab->errorString()));
    }

    // The newest output report as the device got it, or an empty array when none has arrived.
    QByteArray lastOutput()
    {
        const QList<QByteArray> reports = bootloader().outputReports();
        return reports.isEmpty() ? QByteArray() : reports.last();
    }

private slots:
    void initTestCase()
    {
        m_lab = std::make_unique<DeviceLab>(DeviceLab::Bootloader);
        // If this fails, Qt Test skips the test functions, so they can use the lab without
        // checking it again.
        QVERIFY2(m_lab->isValid(), qPrintable(m_lab->errorString()));
    }
    void init() { QVERIFY2(BootloaderHost::plugFresh(*m_lab), qPrintable(m_lab->errorString())); }
    void cleanupTestCase() { m_lab.reset(); }

    // The byIds column picks the overload of devices() to call; the ID columns mean nothing in
    // rows where it is false, and the manufacturer pattern means nothing where it is true.
    void listing_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("byIds");
        QTest::addColumn<int>("vendorId");
        QTest::addColumn<int>("productId");
        QTest::addColumn<QString>("manufacturerPattern");
        QTest::addColumn<QString>("productPattern");
        QTest::addColumn<bool>("found");
        const QString product = QStringLiteral("TS DFU Interface");
        QTest::newRow("maker and product")
            << product << false << 0 << 0 << kMaker << product << true;
        QTest::newRow("empty patterns match any")
            << product << false << 0 << 0 << QString() << QString() << true;
        QTest::newRow("regular expressions") << "TS HID Interface" << false << 0 << 0 << "Tessel.*"
                                             << "TS (DFU|HID) Interface" << true;
        // The pattern fits the start of the maker's name only, and a partial match does not count;
        // the regular expression row above needs its trailing .* for that reason.
        QTest::newRow("the whole string must match")
            << product << false << 0 << 0 << "Tessel" << QString() << false;
        QTest::newRow("case-sensitive")
            << product << false << 0 << 0 << "tessel works" << QString() << false;
        QTest::newRow("another product")
            << "RL DFU" << false << 0 << 0 << kMaker << product << false;
        QTest::newRow("bootloader IDs")
            << "TS DFU MS" << true << 0x1209 << 0x7a32 << QString() << "TS DFU MS" << true;
        QTest::newRow("the fan's product ID")
            << product << true << 0x1209 << 0x7a31 << QString() << QString() << false;
        // Vendor 0 and product -1 both act as wildcards here, which leaves the product pattern to
        // decide.
        QTest::newRow("any IDs") << product << true << 0 << -1 << QString() << "TS DFU.*" << true;
    }
    void listing()
    {
        QFETCH(QString, product);
        QFETCH(bool, byIds);
        QFETCH(int, vendorId);
        QFETCH(int, productId);
        QFETCH(QString, manufacturerPattern);
        QFETCH(QString, productPattern);
        QFETCH(bool, found);
        bootloader().setProduct(product);
        replug();
        HIDProxyDesktop proxy;
        const QStringList names = byIds ? proxy.devices(vendorId, productId, productPattern)
                                        : proxy.devices(manufacturerPattern, productPattern);
        QCOMPARE(names, found ? QStringList{kName} : QStringList());
        if (!byIds)
            return;
        // The detailed list has to apply the same filter as the list of names, so its size follows
        // the same expectation.
        const QList<HIDDeviceInfo> infos = proxy.deviceInfos(vendorId, productId, productPattern);
        QCOMPARE(infos.size(), found ? 1 : 0);
        if (found) {
            QCOMPARE(infos.first().vendorId, 0x1209);
            QCOMPARE(infos.first().productId, 0x7a32);
            QCOMPARE(infos.first().manufacturer, kMaker);
            QCOMPARE(infos.first().product, product);
            QCOMPARE(infos.first().serialNumber, QStringLiteral("VL2F-000417"));
        }
    }

    void deviceWithoutSerialNumber()
    {
        bootloader().setSerialNumber(QString());
        replug();
        HIDProxyDesktop proxy;
        QCOMPARE(proxy.devices(kMaker, QString()), QStringList{QStringLiteral("1209:7a32:S/N")});
        const QList<HIDDeviceInfo> infos = proxy.deviceInfos(0x1209, 0x7a32, QString());
        QCOMPARE(infos.size(), 1);
        // The detailed list shows the serial number as it is, empty, and not the placeholder from
        // the name.
        QCOMPARE(infos.first().serialNumber, QString());
        // "S/N" only stands in for the serial number in the list.
        QVERIFY(!proxy.setDevice(QStringLiteral("1209:7a32:S/N")));
    }

    void setDevice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::newRow("lower-case") << kName << true;
        // Hexadecimal digits match in either case when a device is opened.
        QTest::newRow("upper-case") << "1209:7A32:VL2F-000417" << true;
        QTest::newRow("three-digit vendor") << "209:7a32:VL2F-000417" << false;
        QTest::newRow("nothing after the second colon") << "1209:7a32:" << false;
        QTest::newRow("not hexadecimal") << "12G9:7a32:VL2F-000417" << false;
        QTest::newRow("another serial number") << "1209:7a32:VL2F-000418" << false;
        QTest::newRow("empty") << QString() << false;
    }
    void setDevice()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        HIDProxyDesktop proxy;
        // A device is open before the call under test, so that each row, even one with an unusable
        // name, also shows the old device being closed.
        QVERIFY(proxy.setDevice(kName));
        QSignalSpy changed(&proxy, &HIDProxy::deviceChanged);

        QCOMPARE(proxy.setDevice(name), opens);
        QCOMPARE(proxy.isOpen(), opens);
        // The device open before is closed either way.
        QList<QVariant> expected{QString()};
        // A success adds a second signal after the empty one. It carries the name as the caller
        // wrote it, while device() returns the listed form: 1209:7A32 goes in and 1209:7a32 comes
        // out.
        if (opens)
            expected << name;
        QCOMPARE(changed.count(), expected.size());
        // The counts were compared first, so the index stays inside the recorded signals.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(changed.at(i).constFirst(), expected.at(i));
        QCOMPARE(proxy.device(), opens ? kName : QString());
        QCOMPARE(proxy.property("device").toString(), proxy.device());
    }

    // A reportId of -1 asks for the default ID, and a defaultId of -1 means that there is none.
    // The report size leaves out the ID byte: 63 bytes of data and the ID make 64 on the wire.
    void outputFraming_data()
    {
        QTest::addColumn<int>("defaultId");
        QTest::addColumn<int>("reportSize");
        QTest::addColumn<int>("reportId");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("expectedStart");
        QTest::addColumn<int>("expectedSize");
        const QByteArray data = QByteArray("0123456789");
        QTest::newRow("explicit ID") << -1 << 63 << 4 << 10 << "\x04" + data << 64;
        // Built with a count because a "\0" literal would convert to an empty array and lose the
        // ID byte.
        QTest::newRow("ID 0") << -1 << 63 << 0 << 10 << QByteArray(1, '\0') + data << 64;
        QTest::newRow("the default ID") << 2 << 63 << -1 << 10 << "\x02" + data << 64;
        // With no ID byte the report is one byte shorter, and the first data byte takes the ID's
        // place.
        QTest::newRow("no default, no ID byte") << -1 << 63 << -1 << 10 << data << 63;
        QTest::newRow("-2 never adds one") << 2 << 63 << -2 << 10 << data << 63;
        // Of the 70 bytes given, 14 are sent; with the ID in front the device gets 15.
        QTest::newRow("data cut to the report size")
            << -1 << 14 << 3 << 70 << "\x03" + QByteArray(14, 'x') << 15;
    }
    void outputFraming()
    {
        QFETCH(int, defaultId);
        QFETCH(int, reportSize);
        QFETCH(int, reportId);
        QFETCH(int, length);
        QFETCH(QByteArray, expectedStart);
        QFETCH(int, expectedSize);
        HIDProxyDesktop proxy;
        proxy.setReportID(defaultId);
        proxy.setReportSize(reportSize);
        QVERIFY(BootloaderHost::open(proxy));
        // Distinct digits show a shifted or reordered byte; the long payload only has to show
        // where it is cut.
        const QByteArray payload =
            length == 10 ? QByteArray("0123456789") : QByteArray(length, 'x');
        QVERIFY(proxy.send(payload, reportId));
        // Whatever follows the expected start has to be zeros. The first row has 1 + 10 bytes of
        // start, so 53 zeros fill it up to 64.
        QCOMPARE(lastOutput(),
                 expectedStart + QByteArray(expectedSize - expectedStart.size(), '\0'));
    }

    void shortPayloadIsPaddedWithZeros()
    {
        HIDProxyDesktop proxy;
        QVERIFY(BootloaderHost::open(proxy));
        // A full report of 0xAA goes first, so that bytes left over from an earlier send would
        // show up in the padding of the next one.
        QVERIFY(proxy.send(QByteArray(63, '\xaa'), 2));
        QVERIFY(proxy.send(QByteArray("\x01\x02\x03"), 1));
        QCOMPARE(lastOutput(), QByteArray("\x01\x01\x02\x03") + QByteArray(60, '\0'));
        // A send without data carries zeros only.
        QVERIFY(proxy.send(nullptr, 0, 1));
        // The ID is still there: one byte of 1 and 63 zeros.
        QCOMPARE(lastOutput(), QByteArray("\x01") + QByteArray(63, '\0'));
    }

    void sendFeature_data()
    {
        QTest::addColumn<int>("defaultId");
        QTest::addColumn<int>("reportId");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("written");
        // Output data that is too long is cut, but a feature report that is too long is refused:
        // 64 bytes against a report size of 63, and the device sees nothing.
        QTest::newRow("more than the report size is refused unwritten")
            << -1 << 3 << 64 << false << QByteArray();
        QTest::newRow("the report size, not padded")
            << -1 << 3 << 63 << true << "\x03" + QByteArray(63, 'f');
        // The literal is split because a hexadecimal escape takes all the hex digits after it:
        // "\x04ff" would be one character and not three.
        QTest::newRow("short data is not padded") << -1 << 4 << 2 << true
                                                  << QByteArray("\x04"
                                                                "ff");
        QTest::newRow("negative: the default ID") << 4 << -2 << 2 << true
                                                  << QByteArray("\x04"
                                                                "ff");
        // The bootloader has no feature report 0 and stalls it.
        QTest::newRow("no default: ID 0") << -1 << -1 << 2 << false << QByteArray("\0ff", 3);
    }
    void sendFeature()
    {
        QFETCH(int, defaultId);
        QFETCH(int, reportId);
        QFETCH(int, length);
        QFETCH(bool, ok);
        QFETCH(QByteArray, written);
        HIDProxyDesktop proxy;
        proxy.setReportID(defaultId);
        QVERIFY(BootloaderHost::open(proxy));
        QCOMPARE(proxy.sendFeature(QByteArray(length, 'f'), reportId), ok);
        // What the device saw is checked apart from the result. The row with ID 0 fails and yet is
        // recorded, since the device got the request before refusing it; an empty expectation
        // means that nothing arrived.
        QCOMPARE(bootloader().featureReports(),
                 written.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{written});
    }

    void getFeature_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("reportId");
        QTest::addColumn<int>("quirks");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("received");
        // Kept in int variables because Qt Test wants the type streamed into a row to match its
        // column exactly.
        const int none = HIDProxy::QUIRK_NONE;
        const int quirk = HIDProxy::QUIRK_INPUT_VS_FEATURE;
        QTest::newRow("status") << 14 << 3 << none << QString() << true << 14;
        QTest::newRow("the start of the status") << 5 << 3 << none << QString() << true << 5;
        QTest::newRow("description") << 32 << 4 << none << QString() << true << 32;
        QTest::newRow("longer than the report size") << 64 << 3 << none << QString() << false << 0;
        QTest::newRow("a report the device does not have")
            << 14 << 9 << none << QString() << false << 0;
        // An answer without data counts as a success with 0 bytes, unlike the failed read in the
        // next row.
        QTest::newRow("an empty answer") << 14 << 3 << none << "emptystatus" << true << 0;
        QTest::newRow("feature reads fail") << 14 << 3 << none << "featurefail" << false << 0;
        // Feature reads are made to fail here, so the 14 bytes can only have come by way of the
        // input report.
        QTest::newRow("the quirk reads the input report")
            << 14 << 3 << quirk << "featurefail" << true << 14;
        QTest::newRow("the description is no input report")
            << 32 << 4 << quirk << QString() << false << 0;
    }
    void getFeature()
    {
        QFETCH(int, length);
        QFETCH(int, reportId);
        QFETCH(int, quirks);
        QFETCH(QString, fault);
        QFETCH(bool, ok);
        QFETCH(int, received);
        if (!fault.isEmpty())
            bootloader().injectFault(BootloaderFault::parse(fault, nullptr));
        HIDProxyDesktop proxy;
        QVERIFY(BootloaderHost::open(proxy));
        proxy.setQuirks(quirks);
        QCOMPARE(proxy.property("quirks").toInt(), quirks);
        // Filled beforehand to show that a failed or empty read clears the buffer and does not
        // leave old bytes for the caller.
        QByteArray out("stale");
        QCOMPARE(proxy.getFeature(length, out, reportId), ok);
        QCOMPARE(out.size(), received);
        // The description is 24 characters and 8 zeros, 32 bytes in all. Rows that receive nothing
        // compare against the first 0 bytes, which is an empty array.
        const QByteArray expected =
            reportId == 3 ? bootloader().status(0)
                          : QByteArray("Vorlan2 bootloader 1.4 S") + QByteArray(8, '\0');
        QCOMPARE(out, expected.left(received));
    }

    // Intervals from 0 to 4 are raised to 5 ms, and a negative one is stored as -1 whatever its
    // value.
    void pollInterval_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("stored");
        QTest::newRow("below the minimum") << 2 << 5;
        QTest::newRow("zero") << 0 << 5;
        QTest::newRow("as given") << 100 << 100;
        QTest::newRow("negative turns polling off") << -7 << -1;
    }
    void pollInterval()
    {
        QFETCH(int, written);
        QFETCH(int, stored);
        bootloader().setStatusInputReports(true);
        HIDProxyDesktop proxy;
        QVERIFY(BootloaderHost::open(proxy));
        QSignalSpy inputs(&proxy, &HIDProxy::processInRequest);
        // Polling runs at 20 ms first, so that the negative row has to stop a running poll and not
        // merely leave it off.
        proxy.setPollInterval(20);
        proxy.setProperty("pollInterval", written);
        QCOMPARE(proxy.pollInterval(), stored);

        // With status input reports switched on, the device answers this command with an input
        // report, which gives the poll something to find.
        QVERIFY(proxy.send(BootloaderHost::command(BootloaderModel::SetAddress, 9), 1));
        if (stored < 0) {
            // Five periods of the earlier 20 ms interval, enough for a poll that was not stopped
            // to deliver the report.
            QTest::qWait(100);
            QCOMPARE(inputs.count(), 0);
            return;
        }
        QTRY_COMPARE(inputs.count(), 1);
        const QByteArray report = inputs.first().constFirst().toByteArray();
        // The signal hands over the whole report, with its ID 3 in front of the status.
        QCOMPARE(report, char(3) + bootloader().status(0));
    }

    void requestWaitsForTheReply()
    {
        bootloader().setStatusInputReports(true);
        HIDProxyDesktop proxy;
        proxy.setReplyTimeout(2000);
        QVERIFY(BootloaderHost::open(proxy));
        QSignalSpy inputs(&proxy, &HIDProxy::processInRequest);
        const QByteArray first = BootloaderHost::command(BootloaderModel::SetAddress, 1);
        const QByteArray second = BootloaderHost::command(BootloaderModel::SetAddress, 2);
        proxy.request(first, 1);
        proxy.request(second, 1);
        proxy.request(QByteArray(), 1);
        // No event loop has run yet, so the reply to the first request has not been read and the
        // second is still waiting.
        QCOMPARE(bootloader().outputReports().size(), 1);

        // The reply to the first lets the second go, framed when it was queued.
        proxy.setPollInterval(5);
        QTRY_COMPARE(bootloader().outputReports().size(), 2);
        QCOMPARE(inputs.count(), 1);
        // The first report is 1 + 5 + 58 = 64 bytes long; the queued one below is 1 + 5 + 57 = 63.
        QCOMPARE(bootloader().outputReports().at(0), "\x01" + first + QByteArray(58, '\0'));
        QCOMPARE(bootloader().outputReports().at(1), "\x01" + second + QByteArray(57, '\0'));
        // Ten more poll periods, to show that the empty request does not turn into a report of its
        // own.
        QTest::qWait(50);
        QCOMPARE(bootloader().outputReports().size(), 2);
    }

    void replyTimeoutLosesTheDevice()
    {
        HIDProxyDesktop proxy;
        // The device is not told to send status input reports in this test, so the first request
        // runs out its 200 ms without a reply.
        proxy.setReplyTimeout(200);
        QVERIFY(BootloaderHost::open(proxy));
        // Both signals go into one list because their order matters, and separate spies would only
        // give the counts.
        QStringList events;
        connect(&proxy, &HIDProxy::deviceChanged, this, [&](const QString &name) {
            events << QStringLiteral("deviceChanged(%1)").arg(name);
        });
        connect(&proxy, &HIDProxy::disconnected, this,
                [&] { events << QStringLiteral("disconnected"); });
        proxy.request(BootloaderHost::command(BootloaderModel::SetAddress, 1), 1);
        proxy.request(BootloaderHost::command(BootloaderModel::SetAddress, 2), 1);

        QTRY_VERIFY(!proxy.isOpen());
        QCOMPARE(events, (QStringList{"deviceChanged()", "disconnected", "deviceChanged()"}));
        // The queued request went nowhere.
        QCOMPARE(bootloader().outputReports().size(), 1);
    }

    void usbView_data()
    {
        QTest::addColumn<bool>("bulk");
        QTest::newRow("with the vendor interface") << true;
        QTest::newRow("HID only") << false;
    }
    void usbView()
    {
        QFETCH(bool, bulk);
        bootloader().setBulkInterface(bulk);
        // Interfaces are part of what the host reads when a device is connected, so the change
        // needs a new connection.
        replug();
        HIDProxyDesktop proxy;
        // Before a device is open the queries give 0 and a default triple, not an error.
        QCOMPARE(proxy.interfaceCount(), 0);
        QCOMPARE(proxy.deviceClass(), UsbClassTriple());
        QVERIFY(BootloaderHost::open(proxy));

        QCOMPARE(proxy.deviceClass(), UsbClassTriple());
        QCOMPARE(proxy.interfaceCount(), bulk ? 2 : 1);
        // Class 3 is HID and 0xFF is vendor-specific in the USB standard.
        QCOMPARE(proxy.interfaceClass(0), (UsbClassTriple{3, 0, 0}));
        QCOMPARE(proxy.endpointCount(0), 1);
        QCOMPARE(proxy.interfaceClass(1), (bulk ? UsbClassTriple{0xFF, 0, 0} : UsbClassTriple()));
        QCOMPARE(proxy.endpointCount(1), bulk ? 1 : 0);
        // An index outside the interfaces, negative or too high, gives the same defaults as having
        // no device.
        QCOMPARE(proxy.interfaceClass(-1), UsbClassTriple());
        QCOMPARE(proxy.endpointCount(2), 0);

        // No bulk endpoint on the HID interface; none at all without the
        // vendor interface; no bulk IN endpoint anywhere.
        QVERIFY(!proxy.bulkWrite(0, QByteArray(10, 'x'), 1000));
        QCOMPARE(proxy.bulkWrite(1, QByteArray(10, 'x'), 1000), bulk);
        // Starts out true, so that the check below proves that bulkRead() itself reported the
        // failure.
        bool ok = true;
        QVERIFY(proxy.bulkRead(1, 64, 100, &ok).isEmpty());
        QVERIFY(!ok);
        // Only the write to interface 1 reached the device, as one transfer of 10 bytes; the
        // refused calls left no trace there.
        QCOMPARE(bootloader().bulkTransfers(), bulk ? QList<int>{10} : QList<int>());
    }

    // A bulk transfer ends with a packet shorter than 64 bytes. 100 is 64 + 36 and ends by itself,
    // while 512 is 8 full packets and needs an empty one after it. Size 0 is a multiple of 64 too,
    // hence two empty transfers.
    void bulkWritePacketBoundaries_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("transfers");
        QTest::newRow("100 bytes") << 100 << QList<int>{100};
        QTest::newRow("one full packet") << 64 << QList<int>{64, 0};
        QTest::newRow("a 512-byte block") << 512 << QList<int>{512, 0};
        QTest::newRow("nothing") << 0 << QList<int>{0, 0};
    }
    void bulkWritePacketBoundaries()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, transfers);
        bootloader().setFirmwareValid(false);
        HIDProxyDesktop proxy;
        QVERIFY(BootloaderHost::open(proxy));
        QVERIFY(proxy.bulkWrite(1, QByteArray(size, 'b'), 1000));
        QCOMPARE(bootloader().bulkTransfers(), transfers);
        // Without its zero-length packet a full packet would leave the device
        // waiting for the rest of the block.
        QCOMPARE(bootloader().address(), quint32(size));
    }

    void bulkWriteRefused()
    {
        bootloader().injectFault(BootloaderFault::parse(QStringLiteral("bulkfail"), nullptr));
        HIDProxyDesktop proxy;
        QVERIFY(BootloaderHost::open(proxy));
        QVERIFY(!proxy.bulkWrite(1, QByteArray(512, 'b'), 1000));
        // The device saw the block and refused it; the empty closing packet, which a successful
        // write of 512 bytes adds, is not sent after a failure.
        QCOMPARE(bootloader().bulkTransfers(), QList<int>{512});
    }

    void unplugLosesTheDevice_data()
    {
        QTest::addColumn<bool>("polling");
        QTest::newRow("while polling") << true;
        QTest::newRow("while waiting for input") << false;
    }
    void unplugLosesTheDevice()
    {
        QFETCH(bool, polling);
        HIDProxyDesktop proxy;
        QVERIFY(BootloaderHost::open(proxy));
        QSignalSpy lost(&proxy, &HIDProxy::disconnected);
        m_lab->unplugBootloader();
        // The loss has to be noticed both by the poll timer, which needs the event loop, and by a
        // direct blocking wait, which returns -1. Either way it is signalled once.
        if (polling) {
            proxy.setPollInterval(5);
            QTRY_COMPARE(lost.count(), 1);
        } else {
            QCOMPARE(proxy.waitForInput(2000), -1);
            QCOMPARE(lost.count(), 1);
        }
        QVERIFY(!proxy.isOpen());
        QCOMPARE(proxy.device(), QString());
        QVERIFY(proxy.devices(kMaker, QString()).isEmpty());
        // The name has left the list and can no longer be opened either.
        QVERIFY(!proxy.setDevice(kName));
    }

    void callsFailOnAVanishedDevice()
    {
        HIDProxyDesktop proxy;
        QVERIFY(BootloaderHost::open(proxy));
        QCOMPARE(proxy.interfaceCount(), 2);
        // No event loop runs from here on, so each call meets the missing device by itself and has
        // to return false.
        m_lab->unplugBootloader();
        QByteArray out;
        QVERIFY(!proxy.send(QByteArray("x"), 1));
        QVERIFY(!proxy.getFeature(14, out, 3));
        QVERIFY(!proxy.sendFeature(QByteArray("x"), 3));
        QVERIFY(!proxy.bulkWrite(1, QByteArray(10, 'x'), 1000));
        // Back under the same name, it is another device to the old handle.
        QVERIFY(m_lab->plugBootloader());
        QVERIFY(!proxy.getFeature(14, out, 3));
        QVERIFY(!proxy.bulkWrite(1, QByteArray(10, 'x'), 1000));
        // Opening by name again replaces the old handle with one for the new connection, after
        // which both the report path and the bulk path work.
        QVERIFY(proxy.setDevice(kName));
        QVERIFY(proxy.getFeature(14, out, 3));
        QVERIFY(proxy.bulkWrite(1, QByteArray(10, 'x'), 1000));
    }
};

QTEST_GUILESS_MAIN(TestHIDProxyLab)
#include "tst_hidproxy_lab.moc"
