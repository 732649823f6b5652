// The whole firmware update as a user goes through it, in the real vorlan2
// executable inside the device lab: the configurator connects to the fan,
// Tools > Firmware Upgrade sends it into its bootloader, the updater flashes
// the sample package, Launch starts the new firmware, and the configurator
// identifies the fan with its new version. A stand-in user (loopdriver.cpp) is
// preloaded into the program; this side plays the board.
#include "devicelab.h"
#include "devicelifecycle.h"
#include "firmwarepackagecodec.h"
#include "rs485adapterdevice.h"
#include "rs485busmodel.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using Report = QList<QPair<QString, QString>>;

QStringList values(const Report &report, const QString &key)
{
    QStringList found;
    for (const auto &entry : report) {
        if (entry.first == key)
            found.append(entry.second);
    }
    return found;
}

// What the stand-in user reported, for a failure message.
QString said(const Report &report)
{
    QStringList lines;
    for (const auto &entry : report)
        lines.append(entry.first + QLatin1Char('=') + entry.second);
    return QStringLiteral("the program did not end normally; it reported:\n") +
           lines.join(QLatin1Char('\n'));
}

// The image of a package, found with the updater's own codec.
QByteArray imageOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const FirmwarePackageCodec::Header header = FirmwarePackageCodec::readHeader(file);
    const FirmwarePackageCodec::Body body = FirmwarePackageCodec::readText(file, header);
    if (header.error != FirmwarePackageCodec::Error::None ||
        body.error != FirmwarePackageCodec::Error::None)
        return QByteArray();
    return file.readAll();
}
} // namespace

class TestUpdaterLoop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QProcess::ExitStatus>(); }
    void firmwareVersionIn_data();
    void firmwareVersionIn();
    void firmwareUpgradeRoundTrip();
    void noBootloaderEndsTheProcess();
    void rs485UpdateRoundTrip();

private:
    // Runs vorlan2 in the lab with the stand-in user until it ends; its exit
    // code, or -1 when it had to be killed.
    Report runProgram(DeviceLab &lab, const QStringList &arguments, const QString &package,
                      int *exitCode);
};

Report TestUpdaterLoop::runProgram(DeviceLab &lab, const QStringList &arguments,
                                   const QString &package, int *exitCode)
{
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("LD_PRELOAD"),
               env.value(QStringLiteral("LD_PRELOAD")) + QStringLiteral(":" LOOP_DRIVER));
    env.insert(QStringLiteral("VORLAN2_LOOP_PORT"), lab.fanPortName());
    env.insert(QStringLiteral("VORLAN2_LOOP_PACKAGE"), package);
    // The lab answers at once: the updater's pauses need not be sat out
    // (UpdateTiming::withTestPauses).
    env.insert(QStringLiteral("VORLAN2_TEST_PAUSE_MS"), QStringLiteral("5"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QSignalSpy finished(&program, &QProcess::finished);
    program.start(QStringLiteral(VORLAN2_EXE), arguments);
    // The lab's signals need this event loop while the program runs.
    *exitCode = -1;
    if (finished.wait(90000) && program.exitStatus() == QProcess::NormalExit)
        *exitCode = program.exitCode();
    else
        program.kill();
    program.waitForFinished();
    Report report;
    const QList<QByteArray> lines = program.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            report.append({QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1))});
    }
    return report;
}

void TestUpdaterLoop::firmwareVersionIn_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("version");
    QTest::newRow("at the start") << QByteArray("fw 3.3Z\n\x01\x02", 10) << "3.3Z";
    QTest::newRow("inside binary")
        << QByteArray("\xff\x00Vorlan2 fw 4.0Z\x00 fw 9.9Z", 27) << "4.0Z";
    QTest::newRow("none") << QByteArray(64, '\xff') << QString();
    QTest::newRow("fw without a version") << QByteArray("fw \x00", 4) << QString();
}

void TestUpdaterLoop::firmwareVersionIn()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, version);
    QCOMPARE(DeviceLifecycle::firmwareVersionIn(image), version);
}

void TestUpdaterLoop::firmwareUpgradeRoundTrip()
{
    const QByteArray image = imageOf(QStringLiteral(VORLAN2_SAMPLES_DIR "/vorlan2-fw-3.3Z.dfu"));
    QVERIFY(!image.isEmpty());

    DeviceLab lab;
    QVERIFY2(lab.isValid(), qPrintable(lab.errorString()));
    lab.fan().setFirmwareVersion(QStringLiteral("3.2Z"));
    lab.fan().setLatencyMicros(0, 0);
    lab.fan().setFlashEraseMicros(0);
    lab.fan().setDutyPercent(40);
    lab.bootloader().setTiming(BootloaderTiming::instant());
    DeviceLifecycle lifecycle(lab, 50);

    int exitCode = -1;
    const Report report =
        runProgram(lab, {}, QStringLiteral(VORLAN2_SAMPLES_DIR "/vorlan2-fw-3.3Z.dfu"), &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(said(report)));

    const QStringList identified = values(report, QStringLiteral("identified"));
    QCOMPARE(identified.size(), 2);
    QVERIFY2(identified.at(0).contains(QLatin1String("fw 3.2Z")), qPrintable(identified.at(0)));
    QVERIFY2(identified.at(1).contains(QLatin1String("fw 3.3Z")), qPrintable(identified.at(1)));
    // Back to the fan without a click, and what changed at a glance.
    QCOMPARE(values(report, QStringLiteral("status")),
             QStringList{QStringLiteral("Firmware 3.2Z → 3.3Z")});
    QCOMPARE(values(report, QStringLiteral("bootloader")),
             QStringList{QStringLiteral("Vorlan2 bootloader 1.4")});
    const QStringList boxes = values(report, QStringLiteral("box"));
    QCOMPARE(boxes.size(), 2);
    // Asked first: a rig under test loses the fan's tachometer signal.
    QVERIFY2(boxes.at(0).contains(QLatin1String("the fan stops working as a fan")),
             qPrintable(boxes.at(0)));
    // The report keeps a box's first line: the question, not its facts.
    QCOMPARE(boxes.at(1), QStringLiteral("Firmware Update|Update firmware to Vorlan2 fw 3.3Z?"));
    // The facts name the firmware it replaces, as the configurator saw it.
    const QString question = values(report, QStringLiteral("boxtext")).at(1);
    QVERIFY2(question.endsWith(QLatin1String("Current firmware: 3.2Z")), qPrintable(question));
    const QStringList log = values(report, QStringLiteral("log"));
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.constFirst().endsWith(QLatin1String(
                 "Firmware has been written Press 'Launch' to reboot the device with the new "
                 "firmware.")),
             qPrintable(log.constFirst()));

    QCOMPARE(lab.bootloader().flashContents().left(image.size()), image);
    QCOMPARE(lab.fan().firmwareVersion(), QStringLiteral("3.3Z"));
    QVERIFY(lab.isFanPlugged());
    QVERIFY(!lab.isBootloaderPlugged());
}

// Straight into the updater with nothing to find: the warning, then the
// process ends normally.
void TestUpdaterLoop::noBootloaderEndsTheProcess()
{
    DeviceLab lab;
    QVERIFY2(lab.isValid(), qPrintable(lab.errorString()));
    int exitCode = -1;
    const Report report = runProgram(lab, {QStringLiteral("--dfu")}, QString(), &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(said(report)));
    QCOMPARE(values(report, QStringLiteral("box")),
             QStringList{QStringLiteral("Firmware Update|No DFU capable USB device available")});
    QVERIFY(values(report, QStringLiteral("identified")).isEmpty());
}

// "--rs485-port" with an address: the updater straight away on the bus, the
// sample package flashed into the UART bootloader there, Launch; no
// configurator follows, so the run ends saying the firmware runs, not with a
// search that finds no bootloader.
void TestUpdaterLoop::rs485UpdateRoundTrip()
{
    const QString package = QStringLiteral(VORLAN2_SAMPLES_DIR "/vorlan2-fw-3.3Z.dfu");
    const QByteArray image = imageOf(package);
    QVERIFY(!image.isEmpty());
    QFile file(package);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const quint32 board = FirmwarePackageCodec::readHeader(file).boardId;

    // The bus outlives the lab, which serves it through the adapter.
    Rs485BusModel bus;
    UartBootloaderModel &device = bus.addBootloader(5);
    device.setBoardId(board);
    device.setTiming(UartBootloaderTiming::instant());
    DeviceLab lab;
    QVERIFY2(lab.isValid(), qPrintable(lab.errorString()));
    auto adapter = std::make_unique<Rs485AdapterDevice>(bus);
    const QString port = adapter->nodeName();
    QString error;
    QVERIFY2(lab.addDevice(std::move(adapter), &error), qPrintable(error));

    int exitCode = -1;
    const Report report = runProgram(
        lab,
        {QStringLiteral("--rs485-port"), port, QStringLiteral("--address"), QStringLiteral("5")},
        package, &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(said(report)));

    QVERIFY(values(report, QStringLiteral("identified")).isEmpty());
    QCOMPARE(values(report, QStringLiteral("bootloader")),
             QStringList{QStringLiteral("Vorlan2 RS-485 bootloader 2.1")});
    QCOMPARE(values(report, QStringLiteral("box")),
             (QStringList{QStringLiteral("Firmware Update|Update firmware to Vorlan2 fw 3.3Z?"),
                          QStringLiteral("Firmware Update|The firmware has been started")}));
    QCOMPARE(device.flashContents().left(image.size()), image);
    QVERIFY(device.isRunningFirmware());
    QCOMPARE(bus.hostFrames().constFirst().address, uint8_t(5));
}

QTEST_GUILESS_MAIN(TestUpdaterLoop)
#include "tst_updaterloop.moc"
