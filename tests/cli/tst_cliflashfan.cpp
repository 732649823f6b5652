#include "bootloadertiming.h"
#include "cliprocess.h"
#include "devicelab.h"
#include "devicelifecycle.h"
#include "fanfault.h"
#include "firmwarepackagecodec.h"
#include "testfile.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// "flash" on a running fan emulator, as a line runs it: the tool sends the fan
// to its bootloader, waits for the bootloader with the board's serial number,
// flashes, launches and waits for the fan to come back, then checks the
// version it reports against the package's. The lab's board goes through "D"
// and the launch as the real one does (DeviceLifecycle).
class TestCliFlashFan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void tooOldFanFlashedAndVerified();
    void fanReportsAnotherVersion();
    void fanDoesNotComeBack();
    void leftInTheBootloader();
    void noBootloaderAfterTheRestart();
    void runningFanBesideABootloader();
    void lateBoardWithWait();

private:
    // A package for the lab's board naming "fw 3.3Z"; the image carries the
    // version the launched fan then identifies with (none: it keeps its own).
    QString package(const QString &imageVersion);
    QJsonObject device(const CliProcess &cli) const;

    std::unique_ptr<DeviceLab> m_lab;
    std::unique_ptr<DeviceLifecycle> m_lifecycle;
    QTemporaryDir m_dir;
};

void TestCliFlashFan::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_lab = std::make_unique<DeviceLab>(DeviceLab::Fan, 2);
    QVERIFY2(m_lab->isValid(), qPrintable(m_lab->errorString()));
    m_lifecycle = std::make_unique<DeviceLifecycle>(*m_lab, 50);
}

void TestCliFlashFan::cleanupTestCase()
{
    m_lifecycle.reset();
    m_lab.reset();
}

// Board 0 runs its fan at 1.9Z, too old for the tool's other commands; board 1
// is off the bus.
void TestCliFlashFan::init()
{
    m_lifecycle->setBootloaderBoards(2);
    for (int board = 0; board < 2; ++board) {
        m_lab->unplugBootloader(board);
        m_lab->unplugFan(board);
        m_lab->bootloader(board).reset();
        m_lab->bootloader(board).setSerialNumber(
            DeviceLab::boardSerial(QString::fromLatin1(BootloaderModel::kDefaultSerial), board));
        m_lab->bootloader(board).setTiming(BootloaderTiming::instant());
        FanEmulatorModel &fan = m_lab->fan(board);
        fan.clearFaults();
        fan.setFirmwareVersion(QStringLiteral("1.9Z"));
        fan.setLatencyMicros(0, 0);
        fan.setFlashEraseMicros(0);
    }
    QVERIFY(m_lab->plugFan(0));
}

QString TestCliFlashFan::package(const QString &imageVersion)
{
    QByteArray image(6000, '\x5a');
    if (!imageVersion.isEmpty())
        image.replace(16, 8, "fw " + imageVersion.toLatin1() + '\0');
    return writeTestFile(m_dir.filePath(QStringLiteral("fan.dfu")),
                         FirmwarePackageCodec::build(BootloaderModel::kDefaultBoardId,
                                                     QStringLiteral("fw 3.3Z"), image));
}

QJsonObject TestCliFlashFan::device(const CliProcess &cli) const
{
    return cli.resultEvent().value("devices").toArray().first().toObject();
}

// The dead end of old: "status" on a too-old fan points at "flash", and
// "flash" now takes that fan through its bootloader and back.
void TestCliFlashFan::tooOldFanFlashedAndVerified()
{
    CliProcess cli;
    QCOMPARE(cli.run({"status"}), 1);
    QVERIFY2(cli.standardError().contains(QStringLiteral("\"flash\"")),
             qPrintable(cli.standardError()));

    const QString file = package(QStringLiteral("3.3Z"));
    QVERIFY(!file.isEmpty());
    QCOMPARE(cli.run({"flash", file}), 0);
    const QString said = cli.standardError();
    QVERIFY2(said.contains(QStringLiteral("waiting for the bootloader...")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("waiting for the fan...")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("VL2F-000417: firmware fw 3.3Z written and started; the "
                                          "fan reports 3.3Z")),
             qPrintable(said));
    QVERIFY(m_lab->bootloader().firmwareValid());
    QVERIFY(m_lab->isFanPlugged());
    QVERIFY(!m_lab->isBootloaderPlugged());

    // The fan is back: flashing again goes the same way, and JSON carries
    // the versions before and after.
    QCOMPARE(cli.run({"flash", file, "--json"}), 0);
    const QJsonObject result = device(cli);
    QCOMPARE(result.value("before").toString(), QStringLiteral("3.3Z"));
    QCOMPARE(result.value("after").toString(), QStringLiteral("3.3Z"));
    QCOMPARE(result.value("text").toString(), QStringLiteral("fw 3.3Z"));
    QCOMPARE(result.value("outcome").toString(), QStringLiteral("flashed"));
    QCOMPARE(cli.run({"status"}), 0);
}

void TestCliFlashFan::fanReportsAnotherVersion()
{
    const QString file = package(QString());
    CliProcess cli;
    QCOMPARE(cli.run({"flash", file, "--json"}), 1);
    QVERIFY2(
        cli.standardError().contains(QStringLiteral("the fan reports 1.9Z after flashing 3.3Z")),
        qPrintable(cli.standardError()));
    const QJsonObject result = device(cli);
    QCOMPARE(result.value("code").toString(), QStringLiteral("verify-mismatch"));
    QCOMPARE(result.value("before").toString(), QStringLiteral("1.9Z"));
    QCOMPARE(result.value("after").toString(), QStringLiteral("1.9Z"));
    QVERIFY(m_lab->bootloader().firmwareValid());
}

// The launched fan stays silent: after the tool's time limit, exit 1 and
// the reason, the firmware being in.
void TestCliFlashFan::fanDoesNotComeBack()
{
    // The first identification (before "D") is answered, every later one not.
    QString error;
    m_lab->fan().injectFault(FanFault::parse(QStringLiteral("noreply:I@1*all"), &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    CliProcess cli;
    // Given up on sooner than the tool's own 15 s (pinned by tst_toollimits).
    cli.setLimits(2000);
    QCOMPARE(cli.run({"flash", package(QStringLiteral("3.3Z")), "--json"}, 90000), 1);
    QVERIFY2(cli.standardError().contains(QStringLiteral("the fan did not come back")),
             qPrintable(cli.standardError()));
    QCOMPARE(device(cli).value("code").toString(), QStringLiteral("fan-not-back"));
    QVERIFY(m_lab->bootloader().firmwareValid());
}

// --no-launch: the board stays in its bootloader and nothing is awaited.
void TestCliFlashFan::leftInTheBootloader()
{
    CliProcess cli;
    QCOMPARE(cli.run({"flash", package(QStringLiteral("3.3Z")), "--no-launch", "--json"}), 0);
    QVERIFY(m_lab->isBootloaderPlugged());
    QVERIFY(!m_lab->isFanPlugged());
    QVERIFY(m_lab->bootloader().firmwareValid());
    QCOMPARE(device(cli).value("before").toString(), QStringLiteral("1.9Z"));
    QCOMPARE(device(cli).value("after").toString(), QString());
    QVERIFY(!cli.standardError().contains(QStringLiteral("waiting for the fan")));
}

// A board without a bootloader: "D" brings the fan itself back, no
// bootloader with its serial number comes; the tool gives up in time and
// says what to check.
void TestCliFlashFan::noBootloaderAfterTheRestart()
{
    m_lifecycle->setBootloaderBoards(0);
    CliProcess cli;
    cli.setLimits(2000);
    QCOMPARE(cli.run({"flash", package(QStringLiteral("3.3Z")), "--json"}, 90000), 1);
    QVERIFY2(cli.standardError().contains(
                 QStringLiteral("no bootloader with serial number VL2F-000417 appeared")),
             qPrintable(cli.standardError()));
    QCOMPARE(device(cli).value("code").toString(), QStringLiteral("no-bootloader"));
    QVERIFY(m_lab->bootloader().flashWrites().isEmpty());
}

// A running fan and another board already in its bootloader: one alone is
// refused with both serial numbers, --all flashes both.
void TestCliFlashFan::runningFanBesideABootloader()
{
    QVERIFY(m_lab->plugBootloader(1));
    const QString file = package(QStringLiteral("3.3Z"));
    CliProcess cli;
    QCOMPARE(cli.run({"flash", file}), 2);
    QVERIFY2(cli.standardError().contains(QStringLiteral("VL2F-000418")) &&
                 cli.standardError().contains(QStringLiteral("VL2F-000417")),
             qPrintable(cli.standardError()));
    QCOMPARE(cli.run({"flash", file, "--all", "--json"}), 0);
    QCOMPARE(cli.resultEvent().value("devices").toArray().size(), 2);
    QVERIFY(m_lab->bootloader(0).firmwareValid());
    QVERIFY(m_lab->bootloader(1).firmwareValid());
    QVERIFY(m_lab->isFanPlugged(0));
}

// --wait: the command starts before the board is plugged in and goes on
// once it is; with a limit it gives up as without; Ctrl+C ends the wait.
void TestCliFlashFan::lateBoardWithWait()
{
    m_lab->unplugFan(0);
    CliProcess cli;
    QCOMPARE(cli.run({"status", "--wait=1", "--json"}), 3);
    QCOMPARE(cli.resultEvent().value("code").toString(), QStringLiteral("no-device"));

    const auto waiting = [](const QJsonObject &event) {
        return event.value("phase") == QLatin1String("wait-device");
    };
    cli.start({"status", "--wait", "--json"});
    QVERIFY(cli.waitForEvent(waiting, 20000));
    cli.interrupt();
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitStatus(), 1);
    QCOMPARE(cli.resultEvent().value("code").toString(), QStringLiteral("interrupted"));

    cli.start({"flash", package(QStringLiteral("3.3Z")), "--wait", "--json"});
    QVERIFY(cli.waitForEvent(waiting, 20000));
    QVERIFY(m_lab->plugFan(0));
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitStatus(), 0);
    QCOMPARE(device(cli).value("after").toString(), QStringLiteral("3.3Z"));
}

QTEST_GUILESS_MAIN(TestCliFlashFan)
#include "tst_cliflashfan.moc"
