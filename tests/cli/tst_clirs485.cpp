#include "cliprocess.h"
#include "firmwarepackagecodec.h"
#include "rs485buslab.h"
#include "testfile.h"
#include "uartbootloadertiming.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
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
    void optionsAreUsedAsGiven();

private:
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

void TestCliRs485::flash_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("flashed");
    // What the tool says: each failure in words of its own.
    QTest::addColumn<QString>("said");
    QTest::newRow("address 9") << QStringList{"--address", "9"} << 0 << 9 << "ttyUSB";
    QTest::newRow("address in hex") << QStringList{"--address", "0x5"} << 0 << 5 << "@5";
    // A path, as the fan commands take it.
    QTest::newRow("port as a path")
        << QStringList{"--address", "9", "--port-as-path"} << 0 << 9 << "@9";
    QTest::newRow("nobody at 7")
        << QStringList{"--address", "7"} << 3 << -1
        << "no answer at address 7: check the address and the speed (--baud)";
    QTest::newRow("address out of range") << QStringList{"--address", "300"} << 2 << -1 << "300";
    QTest::newRow("no port") << QStringList{"--no-port"} << 2 << -1 << "--port";
    QTest::newRow("--all is for USB")
        << QStringList{"--address", "5", "--all"} << 2 << -1 << "--all";
    QTest::newRow("port that does not exist")
        << QStringList{"--port", "/dev/ttyVL2GONE", "--address", "5"} << 3 << -1
        << "The port /dev/ttyVL2GONE does not exist. Ports present: ";
    const QString file = writeTestFile(m_dir.filePath(QStringLiteral("not-a-port")), "x");
    QTest::newRow("port that cannot be opened")
        << QStringList{"--port", file, "--address", "5"} << 3 << -1
        << QStringLiteral("The port %1 cannot be opened: ").arg(file);
}

void TestCliRs485::flash()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(int, flashed);
    QFETCH(QString, said);
    for (const quint8 address : {quint8(5), quint8(9)}) {
        m_lab->bootloader(address).setFirmwareValid(true);
        m_lab->bootloader(address).setTiming(UartBootloaderTiming::instant());
    }
    // Left in the bootloader: a started firmware would hear no more requests.
    QStringList arguments{"flash", m_package, "--transport", "rs485", "--no-launch"};
    if (options.removeOne(QStringLiteral("--port-as-path")))
        arguments << "--port" << QStringLiteral("/dev/") + m_lab->portName();
    else if (!options.removeOne(QStringLiteral("--no-port")) && !options.contains("--port"))
        arguments << "--port" << m_lab->portName();

    CliProcess cli;
    QCOMPARE(cli.run(arguments + options, 120000), status);
    QVERIFY2(cli.standardError().contains(said), qPrintable(cli.standardError()));
    for (const quint8 address : {quint8(5), quint8(9)})
        QCOMPARE(m_lab->bootloader(address).flashContents().left(m_image.size()) == m_image,
                 address == flashed);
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

QTEST_GUILESS_MAIN(TestCliRs485)
#include "tst_clirs485.moc"
