#include "cliprocess.h"
#include "firmwarepackagecodec.h"
#include "rs485buslab.h"
#include "testfile.h"
#include "uartbootloadertiming.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// "flash --transport rs485" against the lab's bus: the updater's UART worker
// behind the tool, a bootloader at an address.
class TestCliRs485 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_lab.reset(); }
    void flash_data();
    void flash();
    void busListing_data();
    void busListing();
    void optionsAreUsedAsGiven();
    void settingsUntouched_data();
    void settingsUntouched();
    // Last: the devices go on answering the broadcast of the scan it
    // interrupts, into whatever opens the port next.
    void scanInterrupted();

private:
    // Both bootloaders quick and in their bootloader, the bus at baud, and
    // these faults ("ADDR/KIND...") in place of any earlier ones.
    void prepareBus(int baud, const QStringList &faults = QStringList());

    std::unique_ptr<Rs485BusLab> m_lab;
    QTemporaryDir m_dir;
    QString m_package;
    QByteArray m_image;
};

void TestCliRs485::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_lab = std::make_unique<Rs485BusLab>(QList<quint8>{5, 9});
    QVERIFY2(m_lab->isValid(), qPrintable(m_lab->errorString()));
    m_image = QByteArray(3000, '\x17');
    m_package =
        writeTestFile(m_dir.filePath(QStringLiteral("fw.dfu")),
                      FirmwarePackageCodec::build(0x56320001, QStringLiteral("fw 3.3Z"), m_image));
    QVERIFY(!m_package.isEmpty());
}

void TestCliRs485::prepareBus(int baud, const QStringList &faults)
{
    // Both start from a reset flash, so a row sees only its own flash.
    m_lab->bus().setBaud(baud);
    for (const quint8 address : {quint8(5), quint8(9)}) {
        m_lab->bootloader(address).clearFaults();
        m_lab->bootloader(address).setFirmwareValid(true);
        m_lab->bootloader(address).setTiming(UartBootloaderTiming::instant());
    }
    for (const QString &fault : faults) {
        QString error;
        QVERIFY2(m_lab->bus().injectFault(fault, &error), qPrintable(error));
    }
}

// A scan lasts 256 slots of 5000000 / baud ms: 1.4 s at this rate, 11 s at
// 115200 bit/s.
static const QString kFastBaud = QStringLiteral("921600");

void TestCliRs485::flash_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("flashed");
    // What the tool says: each failure in words of its own.
    QTest::addColumn<QString>("said");
    const QStringList none;
    // The lab's adapter takes the first ttyUSB<n> free on this machine, so
    // the texts name whichever port it got.
    const QString port = m_lab->portName();
    // The result names the port and the address flashed.
    QTest::newRow("address 9") << QStringList{"--address", "9"} << none << 0 << 9
                               << port + QStringLiteral("@9: ");
    QTest::newRow("address in hex") << QStringList{"--address", "0x5"} << none << 0 << 5 << "@5";
    // A path, as the fan commands take it.
    QTest::newRow("port as a path") << QStringList{"--address", "9", "--port-as-path"} << none << 0
                                    << 9 << port + QStringLiteral("@9: ");
    QTest::newRow("nobody at 7")
        << QStringList{"--address", "7"} << none << 3 << -1
        << "no answer at address 7: check the address and the speed (--baud)";
    // Found, then replies it cannot use: a device there, not "no device".
    QTest::newRow("status reply one byte short")
        << QStringList{"--address", "5"} << QStringList{"5/wronglen:status*all"} << 1 << -1
        << "the device at address 5 answered, but its replies were malformed or incomplete";
    QTest::newRow("status reply from another address")
        << QStringList{"--address", "9"} << QStringList{"9/wrongaddr:status*all=8"} << 1 << -1
        << "the device at address 9 answered, but its replies were malformed";
    QTest::newRow("address out of range")
        << QStringList{"--address", "300"} << none << 2 << -1 << "300";
    QTest::newRow("no port") << QStringList{"--no-port"} << none << 2 << -1 << "--port";
    QTest::newRow("--all is for USB")
        << QStringList{"--address", "5", "--all"} << none << 2 << -1 << "--all";
    QTest::newRow("port that does not exist")
        << QStringList{"--port", "/dev/ttyVL2GONE", "--address", "5"} << none << 3 << -1
        << "The port /dev/ttyVL2GONE does not exist. Ports present: ";
    const QString file = writeTestFile(m_dir.filePath(QStringLiteral("not-a-port")), "x");
    QTest::newRow("port that cannot be opened")
        << QStringList{"--port", file, "--address", "5"} << none << 3 << -1
        << QStringLiteral("The port %1 cannot be opened: ").arg(file);

    // Without --address the bus is scanned: one device is flashed and named
    // by its address, several are refused as several USB boards are.
    QTest::newRow("scan, two devices")
        << QStringList{"--baud", kFastBaud} << none << 2 << -1
        << QStringLiteral("answered on the bus at %1: 5 (Vorlan2 RS485 boot 2.1), 9 (Vorlan2 "
                          "RS485 boot 2.1). Choose one with --address.")
               .arg(port);
    QTest::newRow("scan, one device") << QStringList{"--baud", kFastBaud} << QStringList{"9/vanish"}
                                      << 0 << 5 << port + QStringLiteral("@5: ");
    QTest::newRow("scan, nobody")
        << QStringList{"--baud", kFastBaud} << QStringList{"vanish"} << 3 << -1
        << QStringLiteral("No bootloader answered on the bus at %1: ").arg(port);
    QTest::newRow("scan, only a malformed identity")
        << QStringList{"--baud", kFastBaud} << QStringList{"9/vanish", "5/wronglen:identify"} << 1
        << -1 << "answered the scan with 1 malformed reply and no device's identity";
}

void TestCliRs485::flash()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, faults);
    QFETCH(int, status);
    QFETCH(int, flashed);
    QFETCH(QString, said);
    const int baudAt = options.indexOf(QStringLiteral("--baud"));
    prepareBus(baudAt < 0 ? 115200 : options.value(baudAt + 1).toInt(), faults);
    const QByteArray before5 = m_lab->bootloader(5).flashContents();
    const QByteArray before9 = m_lab->bootloader(9).flashContents();
    // Left in the bootloader: a started firmware would hear no more requests.
    QStringList arguments{"flash", m_package, "--transport", "rs485", "--no-launch"};
    if (options.removeOne(QStringLiteral("--port-as-path")))
        arguments << "--port" << QStringLiteral("/dev/") + m_lab->portName();
    else if (!options.removeOne(QStringLiteral("--no-port")) && !options.contains("--port"))
        arguments << "--port" << m_lab->portName();

    CliProcess cli;
    QCOMPARE(cli.run(arguments + options, 120000), status);
    QVERIFY2(cli.standardError().contains(said), qPrintable(cli.standardError()));
    QCOMPARE(m_lab->bootloader(5).flashContents().left(m_image.size()) == m_image, flashed == 5);
    QCOMPARE(m_lab->bootloader(9).flashContents().left(m_image.size()) == m_image, flashed == 9);
    // Nothing happened to the device that was not chosen.
    if (flashed != 5)
        QCOMPARE(m_lab->bootloader(5).flashContents(), before5);
    if (flashed != 9)
        QCOMPARE(m_lab->bootloader(9).flashContents(), before9);
    prepareBus(115200);
}

void TestCliRs485::busListing_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<int>>("addresses");
    QTest::newRow("two devices") << QStringList() << QStringList() << 0 << QList<int>{5, 9};
    QTest::newRow("one silent") << QStringList() << QStringList{"5/vanish"} << 0 << QList<int>{9};
    QTest::newRow("port that does not exist")
        << QStringList{"--rs485", "/dev/ttyVL2GONE"} << QStringList() << 3 << QList<int>();
    QTest::newRow("an address is no scan")
        << QStringList{"--address", "5"} << QStringList() << 2 << QList<int>();
}

// "ports --rs485 PORT": every device on the bus by address and identity,
// with the scan's progress as it goes.
void TestCliRs485::busListing()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, faults);
    QFETCH(int, status);
    QFETCH(QList<int>, addresses);
    prepareBus(kFastBaud.toInt(), faults);
    if (!options.contains(QStringLiteral("--rs485")))
        options << "--rs485" << m_lab->portName();
    CliProcess cli;
    QCOMPARE(cli.run(QStringList{"ports", "--json", "--baud", kFastBaud} + options), status);
    const QJsonObject result = cli.resultEvent();
    QCOMPARE(result.value("status").toInt(), status);
    QList<int> found;
    for (const QJsonValue &device : result.value("devices").toArray()) {
        found << device.toObject().value("address").toInt();
        QCOMPARE(device.toObject().value("identity").toString(),
                 QStringLiteral("Vorlan2 RS485 boot 2.1"));
    }
    QCOMPARE(found, addresses);
    if (status == 0) {
        int lastSlot = -1;
        for (const QJsonObject &event : cli.events()) {
            if (event.value("phase") != QLatin1String("scan"))
                continue;
            QCOMPARE(event.value("total").toInt(), 255);
            QVERIFY(event.value("done").toInt() >= lastSlot);
            lastSlot = event.value("done").toInt();
        }
        QVERIFY2(lastSlot > 200, qPrintable(cli.standardOutput()));

        // In words: a line per device, and the slots counted on standard error.
        QCOMPARE(cli.run(QStringList{"ports", "--baud", kFastBaud} + options), 0);
        for (const int address : addresses)
            QVERIFY2(cli.standardOutput().contains(
                         QStringLiteral("  %1  Vorlan2 RS485 boot 2.1\n").arg(address, 3)),
                     qPrintable(cli.standardOutput()));
        QVERIFY2(cli.standardError().contains(QStringLiteral("scanning the bus... ")) &&
                     cli.standardError().contains(QStringLiteral("/255")),
                 qPrintable(cli.standardError()));
    }
    prepareBus(115200);
}

// Ctrl+C during the 11-second scan ends it at once; nothing is flashed.
void TestCliRs485::scanInterrupted()
{
    prepareBus(115200);
    const QByteArray before = m_lab->bootloader(5).flashContents();
    CliProcess cli;
    cli.start({"flash", m_package, "--transport", "rs485", "--port", m_lab->portName(), "--json"});
    QVERIFY(cli.waitForEvent(
        [](const QJsonObject &event) {
            return event.value("phase") == QLatin1String("scan") && event.value("done").toInt() > 0;
        },
        30000));
    cli.interrupt();
    QVERIFY(cli.waitForFinished(5000));
    QCOMPARE(cli.exitStatus(), 1);
    QCOMPARE(cli.resultEvent().value("code").toString(), QStringLiteral("interrupted"));
    QVERIFY2(cli.standardError().contains(QStringLiteral("scanning the bus; nothing was done")),
             qPrintable(cli.standardError()));
    QCOMPARE(m_lab->bootloader(5).flashContents(), before);
}

// The command line's address and line parameters are the ones used, whatever
// the settings store holds or takes: the window's stored choice stays as it
// was, and a store that cannot be written changes nothing.
void TestCliRs485::optionsAreUsedAsGiven()
{
    const QString store =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tesselworks.com/Vorlan2.conf");
    QVERIFY(QDir().mkpath(QFileInfo(store).absolutePath()));
    QFile::remove(store);
    {
        QSettings settings(store, QSettings::IniFormat);
        settings.setValue(QStringLiteral("RS485/Address"), 5);
        settings.setValue(QStringLiteral("RS485/Parity"), 2);
    }
    // Each run writes an image of its own; the device at 5 gets nothing.
    const auto flashOnlyNine = [this](char fill) {
        const QByteArray image(3000, fill);
        const QString package = writeTestFile(
            m_dir.filePath(QStringLiteral("given.dfu")),
            FirmwarePackageCodec::build(0x56320001, QStringLiteral("fw 3.3Z"), image));
        const int writesAtFive = m_lab->bootloader(5).flashWrites().size();
        CliProcess cli;
        return cli.run({"flash", package, "--transport", "rs485", "--no-launch", "--port",
                        m_lab->portName(), "--address", "9", "--parity", "none"},
                       120000) == 0 &&
               m_lab->bootloader(9).flashContents().left(image.size()) == image &&
               m_lab->bootloader(5).flashWrites().size() == writesAtFive;
    };
    for (const quint8 address : {quint8(5), quint8(9)})
        m_lab->bootloader(address).setTiming(UartBootloaderTiming::instant());
    QVERIFY(flashOnlyNine('\x61'));
    {
        QSettings settings(store, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("RS485/Address")).toInt(), 5);
        QCOMPARE(settings.value(QStringLiteral("RS485/Parity")).toInt(), 2);
        QVERIFY(!settings.contains(QStringLiteral("RS485/Baud")));
    }

    // The history names the bus device by port and address.
    CliProcess history;
    QCOMPARE(history.run({"history", "--json", "--last", "1"}), 0);
    const QJsonObject record = history.events().constFirst();
    QCOMPARE(record.value("transport").toString(), QStringLiteral("rs485"));
    QCOMPARE(record.value("device").toString(), m_lab->portName() + QStringLiteral("@9"));
    QCOMPARE(record.value("outcome").toString(), QStringLiteral("done"));

    // A store that cannot be written: a folder where the file should be.
    QVERIFY(QFile::remove(store));
    QVERIFY(QDir().mkdir(store));
    QVERIFY(flashOnlyNine('\x62'));
    QVERIFY(QDir().rmdir(store));
}

void TestCliRs485::settingsUntouched_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    const QStringList flash{"flash",       "PACKAGE", "--transport", "rs485",
                            "--no-launch", "--port",  "PORT"};
    QTest::newRow("failed flash at another speed")
        << true << flash + QStringList{"--address", "7", "--baud", "9600", "--parity", "even"} << 3;
    QTest::newRow("flash at 5, every option given")
        << true << flash + QStringList{"--address", "5",    "--baud", "115200",
                                       "--parity",  "none", "--stop", "1"}
        << 0;
    // Nothing stored and nothing given: the line's defaults, and still no
    // store written.
    QTest::newRow("flash with nothing stored") << false << flash + QStringList{"-a", "5"} << 0;
    QTest::newRow("bus listing at another speed")
        << true << QStringList{"ports", "--rs485", "PORT", "-b", kFastBaud, "-s", "2"} << 0;
    QTest::newRow("another language") << true << QStringList{"ports", "--lang", "ru"} << 0;
}

// The command line's options are the run's alone: the window's settings
// file stays byte for byte as it was (or absent), whether the run succeeded
// or failed.
void TestCliRs485::settingsUntouched()
{
    QFETCH(bool, stored);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    prepareBus(115200);
    const QString store =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tesselworks.com/Vorlan2.conf");
    QVERIFY(QDir().mkpath(QFileInfo(store).absolutePath()));
    QFile::remove(store);
    if (stored) {
        QSettings settings(store, QSettings::IniFormat);
        settings.setValue(QStringLiteral("UI/Language"), QStringLiteral("en"));
        settings.setValue(QStringLiteral("RS485/Baud"), 115200);
        settings.setValue(QStringLiteral("RS485/Parity"), 0);
        settings.setValue(QStringLiteral("RS485/Address"), 9);
    }
    const auto contents = [&store] {
        QFile file(store);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(absent)");
    };
    const QByteArray before = contents();
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^PORT$")), m_lab->portName());
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^PACKAGE$")), m_package);
    CliProcess cli;
    QCOMPARE(cli.run(arguments, 120000), status);
    QCOMPARE(contents(), before);
    QFile::remove(store);
}

QTEST_GUILESS_MAIN(TestCliRs485)
#include "tst_clirs485.moc"
