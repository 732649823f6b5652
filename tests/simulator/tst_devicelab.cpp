/*
 * Plugs emulated fans into a lab, talks to them through QSerialPort and checks both the replies
 * and the state the lab reports afterwards. A test that needs a device builds its own DeviceLab,
 * so no firmware state, fault or plug state carries over from one test to the next. Commands
 * mostly go through open() and exchange(), which block without running an event loop, while unplug
 * and restart notices are awaited with the event loop running. Ports are declared after the lab,
 * so they are closed before the lab is torn down.
 */
#include "devicelab.h"
#include "deviceids.h"
#include "fanfault.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

// The lab from the host's side: Qt's own serial port code against the
// emulated device, under the umockdev preload.
class TestDeviceLab : public QObject
{
    Q_OBJECT

private:
    // Sets the port up afresh on each call, so the same object can be reopened after a close. On
    // failure the reason stays in port.errorString(), which callers print.
    static bool open(QSerialPort &port, const QString &name)
    {
        port.setPortName(name);
        port.setBaudRate(QSerialPort::Baud115200);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
        return port.open(QIODevice::ReadWrite);
    }
    // Sends one command and collects what arrives until `lines` line feeds have
    // come, each read as a separate chunk.
    static QList<QByteArray> exchange(QSerialPort &port, const QByteArray &command, int lines = 1,
                                      int timeoutMs = 3000)
    {
        // The line feed is added here, so callers leave it off the last command. Several commands
        // can go in one write: "k00\nk01\nk02" becomes three lines, and the caller then passes 3
        // for `lines`.
        port.write(command + '\n');
        port.waitForBytesWritten(timeoutMs);
        QList<QByteArray> chunks;
        QElapsedTimer clock;
        clock.start();
        int seen = 0;
        // Each wait gets the full timeout again, so a slow trickle can take up to nearly twice
        // timeoutMs: data at 2900 ms still allows one more wait of 3000 ms. A failed wait ends the
        // loop at once.
        while (seen < lines && clock.elapsed() < timeoutMs && port.waitForReadyRead(timeoutMs)) {
            const QByteArray chunk = port.readAll();
            seen += chunk.count('\n');
            chunks << chunk;
        }
        // On a timeout this holds whatever came so far. An empty list means no reply at all, which
        // the unplug fault test relies on.
        return chunks;
    }
    // Makes a comparison independent of how the tty happened to cut the reply into reads.
    static QByteArray joined(const QList<QByteArray> &chunks)
    {
        QByteArray all;
        for (const QByteArray &chunk : chunks)
            all += chunk;
        return all;
    }
    // A vanished USB tty reads as end of file, which Qt reports as a read or
    // resource error depending on errno.
    static bool hungUp(const QSignalSpy &errors)
    {
        // Looks through every recorded error, since others may come before the one that marks the
        // hang-up.
        for (const QList<QVariant> &args : errors) {
            const auto error = args.constFirst().value<QSerialPort::SerialPortError>();
            if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)
                return true;
        }
        return false;
    }
    // Enumerates the ports anew on each call, so the answer follows plugging and unplugging.
    // `found` is written only on a match and may be null.
    static bool listed(const QString &name, QSerialPortInfo *found = nullptr)
    {
        const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo &info : ports) {
            if (info.portName() == name) {
                if (found)
                    *found = info;
                return true;
            }
        }
        return false;
    }

private slots:
    // QSignalSpy keeps signal arguments as QVariants, and hungUp() reads the error back by its
    // type, so the type is registered before any spy is made.
    void initTestCase() { qRegisterMetaType<QSerialPort::SerialPortError>(); }

    void portIsListedWithTheMakersIdentity()
    {
        DeviceLab lab;
        QVERIFY2(lab.isValid(), qPrintable(lab.errorString()));
        QSerialPortInfo info;
        QVERIFY2(listed(lab.fanPortName(), &info), qPrintable(lab.fanPortName()));
        // The identifier getters return zero when an ID is absent, so presence is checked on its
        // own for a clearer failure.
        QVERIFY(info.hasVendorIdentifier() && info.hasProductIdentifier());
        QCOMPARE(info.vendorIdentifier(), DeviceIds::kVendorId);
        QCOMPARE(info.productIdentifier(), DeviceIds::kFanEmulatorProductId);
        QCOMPARE(info.manufacturer(), QString::fromLatin1(DeviceIds::kManufacturer));
        QCOMPARE(info.description(), QStringLiteral("Vorlan2 Fan Emulator"));
        QCOMPARE(info.serialNumber(), lab.fan().serialNumber());
        QCOMPARE(info.systemLocation(), lab.fanSystemLocation());
    }

    void identifiesOverTheSerialPort()
    {
        DeviceLab lab;
        lab.fan().setFirmwareVersion(QStringLiteral("3.1Z"));
        QSerialPort port;
        QVERIFY2(open(port, lab.fanPortName()), qPrintable(port.errorString()));
        // Modem control is answered as by a CDC-ACM port, not refused as by a pty.
        QVERIFY(port.setDataTerminalReady(true));
        QVERIFY(port.setRequestToSend(true));
        QVERIFY(port.isDataTerminalReady());

        QCOMPARE(joined(exchange(port, "I")),
                 QByteArray("IVorlan2 Fan Emulator fw 3.1Z sn VL2F-000417\n"));
        // The same command is seen two ways: the command list holds it without its line feed, the
        // raw byte record with it.
        QCOMPARE(lab.fan().receivedCommands(), QList<QByteArray>{"I"});
        QCOMPARE(lab.fan().receivedBytes(), QByteArray("I\n"));
    }

    // Qt Test finds this table by the _data suffix and runs the test once per row. QFETCH names
    // must match the column names and types.
    void modemControlCanBeTurnedOff_data()
    {
        QTest::addColumn<bool>("whileUnplugged");
        QTest::newRow("while plugged") << false;
        QTest::newRow("while unplugged, for the replug") << true;
    }
    void modemControlCanBeTurnedOff()
    {
        QFETCH(bool, whileUnplugged);
        DeviceLab lab;
        // In the second row the setting is made with no device present and must still hold once
        // the fan is plugged back in.
        if (whileUnplugged)
            lab.unplugFan();
        lab.setFanModemControl(false);
        if (whileUnplugged)
            QVERIFY(lab.plugFan());
        QSerialPort port;
        QVERIFY2(open(port, lab.fanPortName()), qPrintable(port.errorString()));
        // A bare pty refuses DTR; the line protocol itself is unaffected.
        QVERIFY(!port.setDataTerminalReady(true));
        QCOMPARE(joined(exchange(port, "L")), QByteArray("L0\n"));
        port.close();

        lab.setFanModemControl(true);
        QVERIFY2(open(port, lab.fanPortName()), qPrintable(port.errorString()));
        QVERIFY(port.setDataTerminalReady(true));
    }

    void curveTravelsOverTheWire()
    {
        DeviceLab lab;
        lab.fan().setLatencyMicros(0);
        lab.fan().setFlashEraseMicros(0);
        QSerialPort port;
        QVERIFY(open(port, lab.fanPortName()));
        const QList<QByteArray> records = {"00;10;1000.000000;50.000000;0.000000;0.000000",
                                           "01;30;2000.000000;0.000000;0.000000;0.000000"};
        QCOMPARE(joined(exchange(port, "L1")), QByteArray("L1\n"));
        QCOMPARE(joined(exchange(port, "W")), QByteArray("W\n"));
        // Each K record is acknowledged with its two-digit index only, so "00;10;..." gives "K00".
        // The curve is read from the lab only after the closing A.
        for (const QByteArray &record : records)
            QCOMPARE(joined(exchange(port, 'K' + record)), "K" + record.left(2) + '\n');
        QCOMPARE(joined(exchange(port, "A")), QByteArray("A\n"));

        const QVector<FanRecord> stored = lab.fan().storedRecords();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1).text, records.at(1));
        // Two records are stored, so k02 is past the end and answers kxx instead of a record.
        QCOMPARE(joined(exchange(port, "k00\nk01\nk02", 3)),
                 "k" + records.at(0) + "\nk" + records.at(1) + "\nkxx\n");
        // Duty 20 falls between the records at 10 and 30. The r value fits the first record as
        // 1000 + 50 * (20 - 10) = 1500.
        lab.fan().setDutyPercent(20.0);
        QCOMPARE(joined(exchange(port, "t\nR\nr", 3)), QByteArray("t32,11990\nR2000\nr1500\n"));
    }

    void repliesTakeAUsbRoundTrip()
    {
        DeviceLab lab;
        QSerialPort port;
        QVERIFY(open(port, lab.fanPortName()));
        // The serving thread answers while this thread blocks without an event loop.
        QElapsedTimer clock;
        for (int i = 0; i < 10; ++i) {
            clock.start();
            QCOMPARE(joined(exchange(port, "r")).left(1), QByteArray("r"));
            // The latency is left at its default here, and each round must take at least 1.35 ms.
            // Only a lower bound is checked, so a busy machine, which can only lengthen a round,
            // does not fail the test.
            QVERIFY2(clock.nsecsElapsed() >= 1350000,
                     qPrintable(QString::number(clock.nsecsElapsed())));
        }
    }

    void unplugAndReplug()
    {
        DeviceLab lab;
        QSerialPort port;
        QVERIFY(open(port, lab.fanPortName()));
        QSignalSpy errors(&port, &QSerialPort::errorOccurred);

        lab.unplugFan();
        QVERIFY(!lab.isFanPlugged());
        QVERIFY(!listed(lab.fanPortName()));
        // The error is reported from the event loop, which QTRY_VERIFY keeps running while it
        // polls.
        QTRY_VERIFY(hungUp(errors));
        // QSerialPort refuses to open twice. Without this close the next check would pass for that
        // reason alone, and the reopening after the replug would fail.
        port.close();
        QVERIFY(!open(port, lab.fanPortName()));

        QVERIFY(lab.plugFan());
        QVERIFY(listed(lab.fanPortName()));
        QVERIFY2(open(port, lab.fanPortName()), qPrintable(port.errorString()));
        QCOMPARE(joined(exchange(port, "L")), QByteArray("L0\n"));
    }

    void boardSerialCountsOn_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("board");
        QTest::addColumn<QString>("serial");
        QTest::newRow("first board") << "VL2F-000417" << 0 << "VL2F-000417";
        QTest::newRow("next board") << "VL2F-000417" << 1 << "VL2F-000418";
        // The number is counted up and padded to its old width: 000999 + 2 gives 001001. In the
        // next row 99 + 1 needs a third digit, so the text grows. Where there is no usable
        // counter, the board number is appended after a dash.
        QTest::newRow("carry keeps the width") << "VL2F-000999" << 2 << "VL2F-001001";
        QTest::newRow("carry past the width") << "X-99" << 1 << "X-100";
        QTest::newRow("no number") << "BENCH" << 3 << "BENCH-3";
        QTest::newRow("too long for a counter") << "SN1234567890" << 1 << "SN1234567890-1";
        QTest::newRow("none") << "" << 5 << "";
    }
    void boardSerialCountsOn()
    {
        QFETCH(QString, first);
        QFETCH(int, board);
        QFETCH(QString, serial);
        QCOMPARE(DeviceLab::boardSerial(first, board), serial);
    }

    // Boards side by side: each fan is a device of its own, on a port of its
    // own, with its own firmware state, and all answer at once.
    void boardsAreDevicesOfTheirOwn()
    {
        constexpr int kBoards = 3;
        DeviceLab lab(DeviceLab::Fan, kBoards);
        QVERIFY2(lab.isValid(), qPrintable(lab.errorString()));
        QCOMPARE(lab.fanCount(), kBoards);
        QCOMPARE(lab.fan(0).serialNumber(), QStringLiteral("VL2F-000417"));
        // Sets drop duplicates, so their sizes equal kBoards only if every name and every serial
        // number is distinct.
        QSet<QString> names;
        QSet<QString> serials;
        // QSerialPort is a QObject and can be neither copied nor moved, so the vector holds
        // pointers.
        std::vector<std::unique_ptr<QSerialPort>> ports;
        for (int i = 0; i < kBoards; ++i) {
            QSerialPortInfo info;
            QVERIFY2(listed(lab.fanPortName(i), &info), qPrintable(lab.fanPortName(i)));
            QCOMPARE(info.serialNumber(), lab.fan(i).serialNumber());
            // One board, one serial number.
            QCOMPARE(lab.bootloader(i).serialNumber(), lab.fan(i).serialNumber());
            names << info.portName();
            serials << info.serialNumber();
            ports.push_back(std::make_unique<QSerialPort>());
            QVERIFY2(open(*ports.back(), lab.fanPortName(i)),
                     qPrintable(ports.back()->errorString()));
        }
        QCOMPARE(names.size(), kBoards);
        QCOMPARE(serials.size(), kBoards);

        // Every command is on its way before any reply is read.
        for (const auto &port : ports) {
            port->write("I\n");
            QVERIFY(port->waitForBytesWritten(1000));
        }
        for (int i = 0; i < kBoards; ++i) {
            QSerialPort &port = *ports[size_t(i)];
            // Waits until a whole line is buffered, as a reply may come in pieces. A failed wait
            // also ends the loop, and the comparison below then fails.
            while (!port.canReadLine() && port.waitForReadyRead(3000)) {
            }
            QCOMPARE(port.readLine(), "IVorlan2 Fan Emulator fw 3.2Z sn " +
                                          lab.fan(i).serialNumber().toLatin1() + '\n');
        }

        // A curve written to one board stays on that board.
        QVector<QVector<FanRecord>> before;
        // The snapshot has to be taken before the middle board is written, or there would be
        // nothing to compare the others with.
        for (int i = 0; i < kBoards; ++i)
            before << lab.fan(i).storedRecords();
        const QByteArray record = "00;40;3000.000000;0.000000;0.000000;0.000000";
        QSerialPort &middle = *ports[1];
        QCOMPARE(joined(exchange(middle, "W")), QByteArray("W\n"));
        QCOMPARE(joined(exchange(middle, 'K' + record)), QByteArray("K00\n"));
        QCOMPARE(joined(exchange(middle, "A")), QByteArray("A\n"));
        QCOMPARE(lab.fan(1).storedRecords().size(), 1);
        QCOMPARE(lab.fan(1).storedRecords().constFirst().text, record);
        for (int i : {0, 2}) {
            QCOMPARE(lab.fan(i).storedRecords().size(), before.at(i).size());
            // constFirst() needs a non-empty list, so this relies on boards 0 and 2 starting out
            // with a stored curve.
            QCOMPARE(joined(exchange(*ports[size_t(i)], "k00")),
                     'k' + before.at(i).constFirst().text + '\n');
        }

        // One board leaving takes no other with it.
        lab.unplugFan(1);
        QVERIFY(!listed(lab.fanPortName(1)));
        for (int i : {0, 2}) {
            QVERIFY(listed(lab.fanPortName(i)));
            QCOMPARE(joined(exchange(*ports[size_t(i)], "L")), QByteArray("L0\n"));
        }
    }

    void bootloaderCommandTakesTheDeviceAway()
    {
        DeviceLab lab;
        QSignalSpy bootloader(&lab, &DeviceLab::fanRestartedIntoBootloader);
        QSignalSpy unplugged(&lab, &DeviceLab::fanUnplugged);
        QSerialPort port;
        QVERIFY(open(port, lab.fanPortName()));
        QSignalSpy errors(&port, &QSerialPort::errorOccurred);
        port.write("D\n");
        // write() only buffers the command, and the event loop inside wait() sends it. The signal
        // therefore cannot fire before the spy is waiting.
        QVERIFY(bootloader.wait(3000));
        // Compared without a further wait: the unplug must have been signalled by the time the
        // restart notice has arrived.
        QCOMPARE(unplugged.count(), 1);
        QVERIFY(!lab.isFanPlugged());
        QVERIFY(!listed(lab.fanPortName()));
        QTRY_VERIFY(hungUp(errors));
    }

    void unplugFaultAtAGivenStep()
    {
        DeviceLab lab;
        lab.fan().setLatencyMicros(0);
        // The step counts from zero: the first r (step 0) is answered, the second (step 1) pulls
        // the plug and gets no reply.
        lab.fan().injectFault(FanFault::parse(QStringLiteral("unplug:r@1"), nullptr));
        QSignalSpy unplugged(&lab, &DeviceLab::fanUnplugged);
        QSerialPort port;
        QVERIFY(open(port, lab.fanPortName()));
        QCOMPARE(joined(exchange(port, "r")).left(1), QByteArray("r"));
        // Silence is the expected result, so a short timeout keeps the test from waiting the
        // default three seconds.
        QVERIFY(exchange(port, "r", 1, 300).isEmpty());
        QTRY_COMPARE(unplugged.count(), 1);
        QVERIFY(!listed(lab.fanPortName()));
    }

    void splitReplyArrivesInSeparateReads()
    {
        DeviceLab lab;
        lab.fan().setLatencyMicros(0);
        FanFault split = FanFault::make(FanFault::SplitReply, 'I');
        // 100 ms between the pieces is long enough for the host to pick each one up in a read of
        // its own.
        split.micros = 100000;
        lab.fan().injectFault(split);
        lab.fan().injectFault(FanFault::make(FanFault::CarriageReturn, 'I'));
        QSerialPort port;
        QVERIFY(open(port, lab.fanPortName()));
        const QList<QByteArray> chunks = exchange(port, "I");
        // exchange() stops at the first chunk with a line feed, so three chunks mean that the
        // first two held none.
        QCOMPARE(chunks.size(), 3);
        QVERIFY(!chunks.at(0).contains('\n'));
        QCOMPARE(joined(chunks), QByteArray("IVorlan2 Fan Emulator fw 3.2Z sn VL2F-000417\r\n"));
        // The next reply is whole again.
        QCOMPARE(exchange(port, "L").size(), 1);
    }

    void survivesWhateverTheHostSends()
    {
        DeviceLab lab;
        lab.fan().setLatencyMicros(0);
        QSerialPort port;
        QVERIFY(open(port, lab.fanPortName()));
        QByteArray noise;
        // 37 is odd, so the formula passes through all 256 byte values before repeating, line
        // feeds included; 20000 bytes make about 78 rounds. At i = 133 it gives 68, which is 'D',
        // and a lower-case d is sent instead, because a D command would take the device away.
        for (int i = 0; i < 20000; ++i)
            noise += char((i * 37 + 11) % 256 == 'D' ? 'd' : (i * 37 + 11) % 256);
        port.write(noise);
        // 5000 bytes without a line feed leave one very long command unfinished.
        port.write(QByteArray(5000, 'k'));
        QVERIFY(port.waitForBytesWritten(3000));
        port.readAll();
        // Gives late answers to the noise time to arrive, so that they are dropped here and not
        // counted as the reply to L.
        QTest::qWait(100);
        port.readAll();
        // The leading line feed ends the unfinished k line, so that L starts a command of its own.
        // Only the last three bytes are compared, whatever precedes them in the same read.
        QCOMPARE(joined(exchange(port, "\nL")).right(3), QByteArray("L0\n"));
        QVERIFY(lab.isFanPlugged());
    }
};

// Creates a QCoreApplication, which the event loop waits need, without requiring a display. The
// class is defined in a .cpp file, so its moc output is included after it.
QTEST_GUILESS_MAIN(TestDeviceLab)
#include "tst_devicelab.moc"
