#include "bootloaderfault.h"
#include "bootloadertiming.h"
#include "cliprocess.h"
#include "devicelab.h"
#include "firmwarepackagecodec.h"
#include "testfile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <memory>

// "flash" against the lab's USB bootloader: the tool is a process of its own
// in the lab, and the bootloader's flash shows what it really wrote.
class TestCliFlash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase() { m_lab.reset(); }

    void flash_data();
    void flash();
    void noBootloader();
    void unusablePackage_data();
    void unusablePackage();
    void interruptLeavesTheBootloader();
    void doctorSeesTheBootloader();
    void everyBootloader();
    void historyOfTheFlash();
    void packageTextIsEscaped();
    void packageNameThatIsNotUtf8();

private:
    QString writePackage(const QByteArray &image, quint32 board);

    std::unique_ptr<DeviceLab> m_lab;
    QTemporaryDir m_dir;
};

// One lab for the whole run: the tool's processes come and go, the bus stays.
void TestCliFlash::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_lab = std::make_unique<DeviceLab>(DeviceLab::Bootloader, 2);
    QVERIFY2(m_lab->isValid(), qPrintable(m_lab->errorString()));
}

// Each case starts with the first board's bootloader freshly plugged in and
// the second one's off the bus.
void TestCliFlash::init()
{
    for (int board = 0; board < 2; ++board) {
        m_lab->unplugBootloader(board);
        m_lab->bootloader(board).reset();
        // reset() gives every board the first one's serial number.
        m_lab->bootloader(board).setSerialNumber(
            DeviceLab::boardSerial(QString::fromLatin1(BootloaderModel::kDefaultSerial), board));
        m_lab->bootloader(board).setTiming(BootloaderTiming::instant());
    }
    QVERIFY(m_lab->plugBootloader());
}

QString TestCliFlash::writePackage(const QByteArray &image, quint32 board)
{
    return writeTestFile(m_dir.filePath(QStringLiteral("fw.dfu")),
                         FirmwarePackageCodec::build(board, QStringLiteral("fw 3.3Z"), image));
}

void TestCliFlash::flash_data()
{
    QTest::addColumn<int>("imageSize");
    QTest::addColumn<quint32>("board");
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome");
    // Off the bus afterwards: started, or gone.
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("code");
    // How a failure is told: the step, what happened, the device's state.
    QTest::addColumn<QString>("said");

    const quint32 board = BootloaderModel::kDefaultBoardId;
    QTest::newRow("bulk, launched") << 9000 << board << true << QString() << QStringList() << 0
                                    << "flashed" << true << QString() << QString();
    QTest::newRow("reports, launched") << 3000 << board << false << QString() << QStringList() << 0
                                       << "flashed" << true << QString() << QString();
    QTest::newRow("left in the bootloader")
        << 9000 << board << true << QString() << QStringList{"--no-launch"} << 0 << "flashed"
        << false << QString() << QString();
    QTest::newRow("by serial number")
        << 600 << board << true << QString() << QStringList{"--serial", "VL2F-000417"} << 0
        << "flashed" << true << QString() << QString();
    // Status as input reports only, the report-ID quirk the window takes.
    QTest::newRow("status only as input reports")
        << 3000 << board << true << "featurefail*all" << QStringList() << 0 << "flashed" << true
        << QString() << QString();
    QTest::newRow("other board") << 9000 << 0x4C520001u << true << QString() << QStringList() << 1
                                 << "refused" << false << "refused-board" << QString();
    QTest::newRow("larger than the space")
        << int(BootloaderModel::kDefaultSpace) + 1 << board << true << QString() << QStringList()
        << 1 << "refused" << false << "refused-size" << QString();
    QTest::newRow("block refused, reports")
        << 3000 << board << false << "blockerror@3=5" << QStringList() << 1 << "failed" << false
        << "device-error"
        << "VL2F-000417: writing block 5 of 54 (byte 224): the bootloader reported error 5 (write "
           "to non-erased area); the new firmware is incomplete, and the bootloader never starts "
           "it; the device stays in its bootloader: flash it again";
    // Gone from the bus in the middle: not started, not plugged, and said so.
    QTest::newRow("vanishes while writing") << 9000 << board << true << "unplug@3" << QStringList()
                                            << 1 << "failed" << true << "device-error"
                                            << "VL2F-000417: writing block 5 of 18 (byte 2048): ";
    QTest::newRow("erase fails") << 3000 << board << true << "eraseerror" << QStringList() << 1
                                 << "failed" << false << "device-error"
                                 << "VL2F-000417: erasing: the bootloader reported error 1 (flash "
                                    "operation); the old firmware is erased; the device stays in "
                                    "its bootloader: flash it again";
    // Found, then no status to be had: a device there, not "no device".
    QTest::newRow("status replies empty")
        << 3000 << board << true << "emptystatus*all" << QStringList() << 1 << "notfound" << false
        << "bad-reply" << QString();
}

void TestCliFlash::flash()
{
    QFETCH(int, imageSize);
    QFETCH(quint32, board);
    QFETCH(bool, bulk);
    QFETCH(QString, fault);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    QFETCH(bool, started);
    QFETCH(QString, code);
    QFETCH(QString, said);

    if (!bulk) {
        m_lab->unplugBootloader();
        m_lab->bootloader().setBulkInterface(false);
        QVERIFY(m_lab->plugBootloader());
    }
    if (!fault.isEmpty()) {
        QString error;
        m_lab->bootloader().injectFault(BootloaderFault::parse(fault, &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QByteArray image(imageSize, '\0');
    for (int i = 0; i < imageSize; ++i)
        image[i] = static_cast<char>(i * 7 + 1);
    const QString package = writePackage(image, board);
    QVERIFY(!package.isEmpty());
    const bool validBefore = m_lab->bootloader().firmwareValid();

    CliProcess cli;
    QCOMPARE(cli.run(QStringList{"flash", package, "--json"} + options), status);
    bool allJson = false;
    const QList<QJsonObject> events = cli.events(&allJson);
    QVERIFY2(allJson, qPrintable(cli.standardOutput()));
    const QJsonObject result = cli.resultEvent();
    QCOMPARE(result.value("status").toInt(), status);
    const QJsonArray devices = result.value("devices").toArray();
    QCOMPARE(devices.size(), 1);
    const QJsonObject device = devices.first().toObject();
    QCOMPARE(device.value("device").toString(), QStringLiteral("VL2F-000417"));
    QCOMPARE(device.value("outcome").toString(), outcome);
    // A failure's code, for scripts: what kind of refusal or failure.
    QCOMPARE(device.value("code").toString(), code);

    QCOMPARE(m_lab->isBootloaderPlugged(), !started);
    if (status == 0) {
        QCOMPARE(device.value("text").toString(), QStringLiteral("fw 3.3Z"));
        QVERIFY(m_lab->bootloader().firmwareValid());
        QCOMPARE(m_lab->bootloader().flashContents().left(imageSize), image);
        // Progress as events: never backwards within the writing, ending at 100.
        int last = -1;
        for (const QJsonObject &event : events) {
            if (event.value("event") != QLatin1String("progress") ||
                event.value("phase") != QLatin1String("write"))
                continue;
            QVERIFY(event.value("percent").toInt() >= last);
            last = event.value("percent").toInt();
        }
        QCOMPARE(last, 100);
    } else if (outcome == QLatin1String("refused")) {
        // Refused before the erase: the old firmware is untouched.
        QVERIFY(m_lab->bootloader().flashWrites().isEmpty());
        QCOMPARE(m_lab->bootloader().firmwareValid(), validBefore);
        QVERIFY(cli.standardError().contains(QStringLiteral("nothing was erased")));
    } else if (outcome == QLatin1String("notfound")) {
        QCOMPARE(m_lab->bootloader().firmwareValid(), validBefore);
        QVERIFY2(cli.standardError().contains(QStringLiteral("the bootloader answered, but its "
                                                             "replies were malformed")),
                 qPrintable(cli.standardError()));
    } else {
        QVERIFY(!m_lab->bootloader().firmwareValid());
        QVERIFY2(cli.standardError().contains(QStringLiteral("stays in its bootloader")),
                 qPrintable(cli.standardError()));
        QVERIFY2(cli.standardError().contains(said), qPrintable(cli.standardError()));
    }
}

void TestCliFlash::noBootloader()
{
    m_lab->unplugBootloader();
    const QString package = writePackage(QByteArray(100, '\1'), BootloaderModel::kDefaultBoardId);
    CliProcess cli;
    QCOMPARE(cli.run({"flash", package, "--json"}), 3);
    QVERIFY(cli.standardError().contains(QStringLiteral("No fan emulator or bootloader found.")));
    QCOMPARE(cli.resultEvent().value("status").toInt(), 3);
    QVERIFY(m_lab->plugBootloader());
    QCOMPARE(cli.run({"flash", package, "--serial", "OTHER-1"}), 3);
    QVERIFY(cli.standardError().contains(QStringLiteral("OTHER-1")));
}

void TestCliFlash::unusablePackage_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << QByteArray() << "No such file";
    QTest::newRow("not a package") << QByteArray(64, 'x') << "fw.dfu";
    QTest::newRow("text past the end")
        << FirmwarePackageCodec::build(BootloaderModel::kDefaultBoardId, QStringLiteral("fw 3.3Z"),
                                       QByteArray(8, '\1'))
               .left(14)
        << "fw.dfu";
}

// A package file the tool cannot use is the command line's fault, exit 2 as
// for "package", found before a device is touched.
void TestCliFlash::unusablePackage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    const QString path = m_dir.filePath(QStringLiteral("fw.dfu"));
    QFile::remove(path);
    if (!bytes.isEmpty())
        QVERIFY(!writeTestFile(path, bytes).isEmpty());
    CliProcess cli;
    QCOMPARE(cli.run({"flash", path, "--json"}), 2);
    QVERIFY2(cli.standardError().contains(said), qPrintable(cli.standardError()));
    QCOMPARE(cli.resultEvent().value("code").toString(), QStringLiteral("bad-package"));
    QVERIFY(m_lab->bootloader().flashWrites().isEmpty());
    QVERIFY(m_lab->isBootloaderPlugged());
}

// Ctrl+C in the middle of the writing: the worker stops between blocks, the
// image lacks its first block (written last), the device stays in its
// bootloader and never starts a half image, and the tool says so.
void TestCliFlash::interruptLeavesTheBootloader()
{
    m_lab->bootloader().setTiming(BootloaderTiming());
    const QString package =
        writePackage(QByteArray(96 * 1024, '\x33'), BootloaderModel::kDefaultBoardId);
    CliProcess cli;
    cli.start({"flash", package, "--json"});
    QVERIFY(cli.waitForEvent(
        [](const QJsonObject &event) {
            return event.value("phase") == QLatin1String("write") &&
                   event.value("percent").toInt() >= 5;
        },
        60000));
    cli.interrupt();
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitStatus(), 1);
    QCOMPARE(
        cli.resultEvent().value("devices").toArray().first().toObject().value("outcome").toString(),
        QStringLiteral("interrupted"));
    QVERIFY2(cli.standardError().contains(QStringLiteral("incomplete image")),
             qPrintable(cli.standardError()));
    QVERIFY(m_lab->isBootloaderPlugged());
    QVERIFY(!m_lab->bootloader().firmwareValid());
    QVERIFY(!m_lab->bootloader().flashWrites().isEmpty());
}

// doctor finds the present bootloader's two nodes by their USB identifiers
// and the udev rule wherever it is installed, and prints the rule it asks for.
void TestCliFlash::doctorSeesTheBootloader()
{
    CliProcess cli;
    const int status = cli.run({"doctor", "--json"});
    bool allJson = false;
    const QList<QJsonObject> events = cli.events(&allJson);
    QVERIFY(allJson);
    QStringList subjects;
    bool ruleInstalled = false;
    for (const QJsonObject &event : events) {
        if (event.value("event") != QLatin1String("check"))
            continue;
        subjects << event.value("subject").toString();
        if (event.value("check") == QLatin1String("udev-rule"))
            ruleInstalled = event.value("ok").toBool();
        if (!event.value("ok").toBool())
            QVERIFY(!event.value("fix").toString().isEmpty());
    }
    QVERIFY2(subjects.contains("/dev/hidraw0"), qPrintable(subjects.join(' ')));
    QVERIFY2(subjects.contains("/dev/bus/usb/002/005"), qPrintable(subjects.join(' ')));
    // Run as root the nodes open, so the rule alone decides.
    QCOMPARE(status, ruleInstalled ? 0 : 3);
    QCOMPARE(cli.resultEvent().value("problems").toInt(), ruleInstalled ? 0 : 1);

    QCOMPARE(cli.run({"doctor", "--print-rules"}), 0);
    QVERIFY(cli.standardOutput().contains(QStringLiteral("ATTRS{idVendor}==\"1209\"")));

    m_lab->unplugBootloader();
    QCOMPARE(cli.run({"doctor"}), status);
    QVERIFY(!cli.standardOutput().contains(QStringLiteral("/dev/hidraw0")));
}

// Two bootloaders: one alone is refused with the list, --all flashes both in
// parallel, and a failure on one shows in the summary and the exit status.
void TestCliFlash::everyBootloader()
{
    m_lab->bootloader(1).setTiming(BootloaderTiming::instant());
    QVERIFY(m_lab->plugBootloader(1));
    const QString second = m_lab->bootloader(1).serialNumber();
    const QByteArray image(20000, '\x42');
    const QString package = writePackage(image, BootloaderModel::kDefaultBoardId);

    CliProcess cli;
    QCOMPARE(cli.run({"flash", package}), 2);
    QVERIFY2(cli.standardError().contains(second), qPrintable(cli.standardError()));
    QVERIFY(m_lab->bootloader(1).flashWrites().isEmpty());

    QCOMPARE(cli.run({"flash", package, "--all", "--no-launch", "--json"}), 0);
    QCOMPARE(cli.resultEvent().value("devices").toArray().size(), 2);
    for (int board = 0; board < 2; ++board)
        QCOMPARE(m_lab->bootloader(board).flashContents().left(image.size()), image);
    QVERIFY(cli.standardError().contains(QStringLiteral("2 of 2 devices flashed")));

    QString error;
    m_lab->bootloader(1).injectFault(BootloaderFault::parse(QStringLiteral("eraseerror"), &error));
    QCOMPARE(cli.run({"flash", package, "--all", "--no-launch"}), 1);
    QVERIFY2(cli.standardError().contains(QStringLiteral("1 of 2 devices flashed")),
             qPrintable(cli.standardError()));
    QVERIFY(m_lab->bootloader(0).firmwareValid());

    // --serial holds the tool to one of them.
    const int firstWrites = m_lab->bootloader(0).flashWrites().size();
    QCOMPARE(cli.run({"flash", package, "--serial", second, "--no-launch"}), 0);
    QVERIFY2(cli.standardError().contains(second + QStringLiteral(": firmware fw 3.3Z written")),
             qPrintable(cli.standardError()));
    QCOMPARE(m_lab->bootloader(0).flashWrites().size(), firstWrites);
    QVERIFY(m_lab->bootloader(1).firmwareValid());
}

// Each flash leaves a record in the update history, whose hash is what
// sha256sum says of the package; a history full of garbage is skipped over
// with a count and stops nothing.
void TestCliFlash::historyOfTheFlash()
{
    const QString history = qEnvironmentVariable("XDG_DATA_HOME") +
                            QStringLiteral("/tesselworks.com/Vorlan2/update-history.jsonl");
    QVERIFY(QDir().mkpath(QFileInfo(history).absolutePath()));
    QVERIFY(
        !writeTestFile(history, QByteArray("garbage\n\x01\x02{\n[]\n{\"time\":1}\n")).isEmpty());
    const QString package =
        writePackage(QByteArray(7000, '\x5c'), BootloaderModel::kDefaultBoardId);

    CliProcess cli;
    QCOMPARE(cli.run({"flash", package, "--no-launch"}), 0);
    QCOMPARE(cli.run({"history", "--json", "--last", "1"}), 0);
    bool allJson = false;
    const QList<QJsonObject> events = cli.events(&allJson);
    QVERIFY2(allJson, qPrintable(cli.standardOutput()));
    QCOMPARE(events.size(), 2);
    const QJsonObject record = events.constFirst();
    QCOMPARE(record.value("event").toString(), QStringLiteral("record"));
    QCOMPARE(record.value("transport").toString(), QStringLiteral("usb"));
    QCOMPARE(record.value("device").toString(), QStringLiteral("VL2F-000417"));
    QCOMPARE(record.value("board").toString(), QStringLiteral("0x56320001"));
    QCOMPARE(record.value("file").toString(), QStringLiteral("fw.dfu"));
    QCOMPARE(record.value("imageSize").toInt(), 7000);
    QCOMPARE(record.value("outcome").toString(), QStringLiteral("done"));
    QCOMPARE(record.value("firmwareAfter").toString(), QStringLiteral("fw 3.3Z"));
    QProcess sha;
    sha.start(QStringLiteral("sha256sum"), {package});
    QVERIFY(sha.waitForFinished());
    QCOMPARE(record.value("sha256").toString(),
             QString::fromLatin1(sha.readAllStandardOutput().left(64)));
    QCOMPARE(cli.resultEvent().value("skipped").toInt(), 4);

    QCOMPARE(cli.run({"history"}), 0);
    QVERIFY2(cli.standardOutput().contains(QStringLiteral("fw.dfu")),
             qPrintable(cli.standardOutput()));
    QVERIFY2(cli.standardError().contains(QStringLiteral("4 damaged lines")),
             qPrintable(cli.standardError()));
}

// A package text can neither drive the terminal nor forge a line of its own.
void TestCliFlash::packageTextIsEscaped()
{
    const QString text = QStringLiteral("fw \x1b]0;owned\x07\nVL2F-000417: fake");
    const QString package = writeTestFile(
        m_dir.filePath(QStringLiteral("hostile.dfu")),
        FirmwarePackageCodec::build(BootloaderModel::kDefaultBoardId, text, QByteArray(600, '\5')));
    CliProcess cli;
    QCOMPARE(cli.run(QStringList{"flash", package, "--no-launch"}), 0);
    const QString err = cli.standardError();
    QVERIFY2(!err.contains(QLatin1Char('\x1b')) && !err.contains(QLatin1Char('\x07')),
             qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("fw \\x1b]0;owned\\x07\\nVL2F-000417: fake")),
             qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("\nVL2F-000417: fake")), qPrintable(err));
}

// A package whose name is not UTF-8 is read through a descriptor; what the
// tool says and records still names the file, by its bytes.
void TestCliFlash::packageNameThatIsNotUtf8()
{
    const QByteArray folder = QFile::encodeName(m_dir.path());
    const QByteArray tooLarge =
        FirmwarePackageCodec::build(BootloaderModel::kDefaultBoardId, QStringLiteral("fw 3.3Z"),
                                    QByteArray(int(BootloaderModel::kDefaultSpace) + 1, '\1'));
    const QByteArray fits = FirmwarePackageCodec::build(
        BootloaderModel::kDefaultBoardId, QStringLiteral("fw 3.3Z"), QByteArray(900, '\2'));
    // The name made by the shell, so that no QString stands between.
    const auto flashAs = [&](const QByteArray &package, QString *err) {
        const QString plain = writeTestFile(m_dir.filePath(QStringLiteral("plain.dfu")), package);
        if (plain.isEmpty() ||
            std::rename(QFile::encodeName(plain).constData(), (folder + "/fw\xe9.dfu").constData()))
            return -1;
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("exec \"$0\" flash --no-launch \"$1/$(printf 'fw\\351.dfu')\""),
                     QStringLiteral(VORLAN2_CLI_EXE), m_dir.path()});
        const bool ended = shell.waitForFinished(60000);
        *err = QString::fromUtf8(shell.readAllStandardError());
        return ended ? shell.exitCode() : -1;
    };

    QString err;
    QCOMPARE(flashAs(tooLarge, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("the image of fw\\xe9.dfu is")), qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("/proc/")), qPrintable(err));

    QCOMPARE(flashAs(fits, &err), 0);
    CliProcess cli;
    QCOMPARE(cli.run({"history", "--json", "--last", "1"}), 0);
    const QJsonObject record = cli.events().constFirst();
    // Kept whole: the byte as the tool's file name codec holds it (JSON
    // writes it "\udce9"), shown escaped.
    QCOMPARE(record.value("file").toString(),
             QStringLiteral("fw") + QChar(0xDCE9) + QStringLiteral(".dfu"));
    QCOMPARE(record.value("outcome").toString(), QStringLiteral("done"));
    QCOMPARE(cli.run({"history", "--last", "1"}), 0);
    QVERIFY2(cli.standardOutput().contains(QStringLiteral("fw\\xe9.dfu")),
             qPrintable(cli.standardOutput()));
}

QTEST_GUILESS_MAIN(TestCliFlash)
#include "tst_cliflash.moc"
