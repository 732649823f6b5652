#include "cliprocess.h"
#include "curvepoints.h"
#include "devicelab.h"
#include "fanfault.h"
#include "fanprotocol.h"
#include "presetformat.h"
#include "testfile.h"

#include <QJsonArray>
#include <QSerialPort>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
constexpr int kBoards = 3;
}

// The fan emulator commands against the lab's fans, the tool a process of
// its own. One lab of three boards for every case; a case that wants one fan
// has the others unplugged.
class TestCliFan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase() { m_lab.reset(); }

    void status_data();
    void status();
    void readGivesAPreset();
    void readOntoAFullDisk();
    void lostOutput_data();
    void lostOutput();
    void fileNamesThatAreNotUtf8();
    void deviceTextsEscaped();
    void write_data();
    void write();
    void writeThatFails_data();
    void writeThatFails();
    void reset();
    void portChoice_data();
    void portChoice();
    void heldByAnotherProgram();
    void doctorSeesTheFans();
    void doctorAsRoot_data();
    void doctorAsRoot();
    void allInParallel();
    void interruptFinishesTheWrite_data();
    void interruptFinishesTheWrite();

private:
    QString preset(const QByteArray &text);
    static QVector<CurvePoint> storedPoints(const QVector<FanRecord> &records);
    void plugOthers(bool plugged);

    std::unique_ptr<DeviceLab> m_lab;
    QTemporaryDir m_dir;
};

void TestCliFan::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_lab = std::make_unique<DeviceLab>(DeviceLab::Fan, kBoards);
    QVERIFY2(m_lab->isValid(), qPrintable(m_lab->errorString()));
}

void TestCliFan::init()
{
    for (int board = 0; board < kBoards; ++board) {
        FanEmulatorModel &fan = m_lab->fan(board);
        fan.clearFaults();
        fan.setFirmwareVersion(QStringLiteral("3.2Z"));
        fan.setLatencyMicros(0, 0);
        fan.setFlashEraseMicros(0);
        fan.setDutyPercent(25);
        fan.setCurve(pts({{10, 1274}, {50, 6000}}));
        fan.setFlags(0);
        fan.clearReceived();
    }
    plugOthers(false);
}

void TestCliFan::plugOthers(bool plugged)
{
    for (int board = 1; board < kBoards; ++board) {
        if (plugged && !m_lab->isFanPlugged(board))
            QVERIFY(m_lab->plugFan(board));
        else if (!plugged && m_lab->isFanPlugged(board))
            m_lab->unplugFan(board);
    }
}

QString TestCliFan::preset(const QByteArray &text)
{
    return writeTestFile(m_dir.filePath(QStringLiteral("curve.fancfg")), text);
}

QVector<CurvePoint> TestCliFan::storedPoints(const QVector<FanRecord> &records)
{
    QVector<CurvePoint> points;
    for (const FanRecord &record : records)
        points.append({record.duty, int(record.coefficients.c0)});
    return points;
}

void TestCliFan::status_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("3.2Z") << "3.2Z" << 0 << "ok";
    QTest::newRow("3.1Z, update offered") << "3.1Z" << 0 << "update-offered";
    QTest::newRow("no version") << "" << 0 << "unknown";
    QTest::newRow("1.9Z, too old") << "1.9Z" << 1 << "too-old";
}

void TestCliFan::status()
{
    QFETCH(QString, firmware);
    QFETCH(int, status);
    QFETCH(QString, verdict);
    m_lab->fan().setFirmwareVersion(firmware);

    CliProcess cli;
    QCOMPARE(cli.run({"status", "--json"}), status);
    bool allJson = false;
    cli.events(&allJson);
    QVERIFY(allJson);
    const QJsonObject device = cli.resultEvent().value("devices").toArray().first().toObject();
    QCOMPARE(device.value("device").toString(), QStringLiteral("VL2F-000417"));
    QCOMPARE(device.value("port").toString(), m_lab->fanPortName());
    QCOMPARE(device.value("firmware").toString(), firmware);
    QCOMPARE(device.value("verdict").toString(), verdict);
    if (status != 0) {
        QVERIFY(cli.standardError().contains(QStringLiteral("too old")));
        QCOMPARE(device.value("code").toString(), QStringLiteral("too-old"));
        // Nothing is asked of a firmware this program cannot work with.
        QCOMPARE(m_lab->fan().receivedCommands(), QList<QByteArray>{"I"});
        return;
    }
    QCOMPARE(device.value("maxSpeed").toInt(), m_lab->fan().maximumSpeed());
    QCOMPARE(device.value("currentSpeed").toInt(), m_lab->fan().currentSpeed());
    QCOMPARE(device.value("temperature").toInt(), m_lab->fan().temperature());
    QCOMPARE(device.value("millivolts").toInt(), m_lab->fan().supplyMillivolts());
}

// What read prints loads as a preset, with the device's flags in a comment,
// and what -o writes is the same.
void TestCliFan::readGivesAPreset()
{
    const QVector<CurvePoint> curve = pts({{5, 900}, {30, 2500}, {70, 5200}, {100, 8000}});
    m_lab->fan().setCurve(curve);
    m_lab->fan().setFlags(3);

    CliProcess cli;
    QCOMPARE(cli.run({"read"}), 0);
    const QByteArray printed = cli.standardOutput().toUtf8();
    const PresetParseResult parsed = parsePreset(printed);
    QVERIFY(parsed.ok);
    QCOMPARE(parsed.points, curve);
    QVERIFY(printed.contains("\n# flags: 3\n"));

    const QString path = m_dir.filePath(QStringLiteral("read.fancfg"));
    QCOMPARE(cli.run({"read", "-o", path, "--json"}), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(parsePreset(file.readAll()).points, curve);
    const QJsonObject device = cli.resultEvent().value("devices").toArray().first().toObject();
    QCOMPARE(device.value("points").toArray().size(), curve.size());
    QCOMPARE(device.value("flags").toInt(), 3);

    // A place that cannot take the preset is found before the device is
    // asked anything: a usage error, and no read.
    for (const QString &unwritable : {QStringLiteral("/nonexistent/dir/x.fancfg"), m_dir.path()}) {
        m_lab->fan().clearReceived();
        QCOMPARE(cli.run({"read", "-o", unwritable, "--json"}), 2);
        QVERIFY2(cli.standardError().contains(unwritable), qPrintable(cli.standardError()));
        QVERIFY(m_lab->fan().receivedCommands().isEmpty());
    }
}

// A full disk while read -o replaces a preset: the old one stays whole, the
// tool says why and fails.
void TestCliFan::readOntoAFullDisk()
{
    const QByteArray old("# Fan Preset (2024.03.05 14:07)\n10,1274\n50,6000\n");
    QTemporaryDir dir;
    const QString path = writeTestFile(dir.filePath(QStringLiteral("kept.fancfg")), old);
    QVERIFY(!path.isEmpty());
    QVector<CurvePoint> curve;
    for (int i = 0; i < 27; ++i)
        curve.append({i * 3, 10000 + i * 100});
    m_lab->fan().setCurve(curve);

    CliProcess cli;
    // Room for the port's lock file, not for the new preset of some 300
    // bytes: the disk is full half way.
    cli.setFileSizeLimit(128);
    QCOMPARE(cli.run({"read", "-o", path}), 1);
    QVERIFY2(cli.standardError().contains(path), qPrintable(cli.standardError()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // No half-written copy is left beside it either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.fancfg"});
}

void TestCliFan::lostOutput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("read") << QStringList{"read"};
    QTest::newRow("status") << QStringList{"status"};
    QTest::newRow("status, JSON") << QStringList{"status", "--json"};
    QTest::newRow("usage") << QStringList{"--help"};
}

// Data that never reaches standard output is a failure the tool reports on
// standard error, not a success.
void TestCliFan::lostOutput()
{
    QFETCH(QStringList, arguments);
    CliProcess cli;
    cli.setStandardOutputFile(QStringLiteral("/dev/full"));
    QCOMPARE(cli.run(arguments), 1);
    QVERIFY2(cli.standardError().contains(QStringLiteral("Cannot write the output: No space")),
             qPrintable(cli.standardError()));
}

// A file name that is not UTF-8 is read and written under its own bytes.
void TestCliFan::fileNamesThatAreNotUtf8()
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray input = folder + "/in\xff.fancfg";
    const QByteArray output = folder + "/out\xfe\xc3.fancfg";
    {
        QFile file(QFile::decodeName(folder + "/plain.fancfg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("20,1000\n60,4000\n");
    }
    QVERIFY(std::rename((folder + "/plain.fancfg").constData(), input.constData()) == 0);
    // The names made by the shell, so that no QString stands between.
    const auto inShell = [&dir](const QString &script) {
        QProcess shell;
        shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), script, QStringLiteral(VORLAN2_CLI_EXE), dir.path()});
        return shell.waitForFinished(60000) ? shell.exitCode() : -1;
    };
    const QString readToOutput =
        QStringLiteral("exec \"$0\" read -o \"$1/$(printf 'out\\376\\303.fancfg')\"");
    QCOMPARE(inShell(QStringLiteral("\"$0\" write \"$1/$(printf 'in\\377.fancfg')\" && ") +
                     readToOutput),
             0);
    QCOMPARE(storedPoints(m_lab->fan().storedRecords()), pts({{20, 1000}, {60, 4000}}));
    QVERIFY(::access(output.constData(), R_OK) == 0);

    // Read again over the file now there: replaced whole, with its
    // permissions, and nothing left beside it.
    QVERIFY(::chmod(output.constData(), 0640) == 0);
    QVERIFY(::truncate(output.constData(), 0) == 0);
    QCOMPARE(inShell(readToOutput), 0);
    struct stat replaced = {};
    QVERIFY(::stat(output.constData(), &replaced) == 0);
    QCOMPARE(replaced.st_mode & 0777, mode_t(0640));
    QVERIFY(replaced.st_size > 0);
    // Counted by their bytes: Qt's own listing skips names it cannot spell.
    int entries = 0;
    if (DIR *listing = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            entries += name == "." || name == ".." ? 0 : 1;
        }
        ::closedir(listing);
    }
    ::unlink(input.constData());
    ::unlink(output.constData());
    QCOMPARE(entries, 2);
}

// What the device says of itself is printed with its control characters
// escaped: it can neither drive the terminal nor forge a line.
void TestCliFan::deviceTextsEscaped()
{
    const QString serial = m_lab->fan().serialNumber();
    // A line feed would end the reply; a carriage return and an erased line
    // do as well on a terminal.
    m_lab->fan().setSerialNumber(
        QStringLiteral("X\x1b]0;owned\x07\r\x1b[2KVL2F-000418: curve written"));
    CliProcess cli;
    const int status = cli.run({"status"});
    m_lab->fan().setSerialNumber(serial);
    QCOMPARE(status, 0);
    const QString printed = cli.standardOutput();
    QVERIFY2(!printed.contains(QChar(0x1b)) && !printed.contains(QChar(0x07)) &&
                 !printed.contains(QLatin1Char('\r')),
             qPrintable(printed));
    QVERIFY2(printed.contains(QStringLiteral("X\\x1b]0;owned\\x07\\r\\x1b[2KVL2F-000418")),
             qPrintable(printed));
}

void TestCliFan::write_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QVector<CurvePoint>>("stored");
    QTest::addColumn<int>("flags");
    // What a refusal says, in the window's words where the window says it.
    QTest::addColumn<QString>("said");

    QByteArray full;
    QVector<CurvePoint> fullCurve;
    for (int i = 26; i >= 0; --i) {
        full += QByteArray::number(i * 3 + 20) + ',' + QByteArray::number(i * 300 + 500) + '\n';
        fullCurve.prepend({i * 3 + 20, i * 300 + 500});
    }
    QTest::newRow("sorted on the way")
        << QByteArray("# mine\n60,4000\n20,1000\n40 2500\n") << QStringList() << 0
        << pts({{20, 1000}, {40, 2500}, {60, 4000}}) << 0 << QString();
    QTest::newRow("flags from the file")
        << QByteArray("# Fan Preset\n# flags: 1\n0,0\n100,9000\n") << QStringList() << 0
        << pts({{0, 0}, {100, 9000}}) << 1 << QString();
    QTest::newRow("--flags wins") << QByteArray("# flags: 1\n0,0\n100,9000\n")
                                  << QStringList{"--flags", "2"} << 0 << pts({{0, 0}, {100, 9000}})
                                  << 2 << QString();
    QTest::newRow("27 points") << full << QStringList() << 0 << fullCurve << 0 << QString();
    // Refused before the device is touched: the old curve stays.
    const QVector<CurvePoint> old = pts({{10, 1274}, {50, 6000}});
    QTest::newRow("one point") << QByteArray("50,1000\n") << QStringList() << 2 << old << 0
                               << QString("Please specify at least 2 points");
    QTest::newRow("duplicate duty") << QByteArray("50,1000\n20,5\n50,2000\n") << QStringList() << 2
                                    << old << 0 << QString("Duplicate duty value 50");
    QTest::newRow("28 points") << full + "99,1\n"
                               << QStringList() << 2 << old << 0
                               << QString("Too many points: at most 27");
    QTest::newRow("not a preset") << QByteArray("50;1000\nhello\n") << QStringList() << 2 << old
                                  << 0 << QString("invalid line \"hello\"");
    QTest::newRow("speed out of range") << QByteArray("0,0\n50,100001\n") << QStringList() << 2
                                        << old << 0 << QString("invalid line \"50,100001\"");
    // Fine at every point, far out of range between them: the window asks,
    // the tool wants --force.
    const QByteArray wild("0,0\n5,100000\n10,100000\n15,0\n20,0\n");
    QTest::newRow("overshoot refused")
        << wild << QStringList() << 2 << old << 0 << QString("--force");
    QTest::newRow("overshoot forced")
        << wild << QStringList{"--force"} << 0
        << pts({{0, 0}, {5, 100000}, {10, 100000}, {15, 0}, {20, 0}}) << 0 << QString();
    QTest::newRow("flags out of range")
        << QByteArray("0,0\n100,9000\n") << QStringList{"--flags", "4"} << 2 << old << 0
        << QString("Invalid flags 4");
}

void TestCliFan::write()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QVector<CurvePoint>, stored);
    QFETCH(int, flags);
    QFETCH(QString, said);
    const QString path = preset(file);
    QVERIFY(!path.isEmpty());

    CliProcess cli;
    QCOMPARE(cli.run(QStringList{"write", path, "--json"} + options), status);
    QVERIFY2(cli.standardError().contains(said), qPrintable(cli.standardError()));
    QCOMPARE(storedPoints(m_lab->fan().storedRecords()), stored);
    QCOMPARE(m_lab->fan().flags(), flags);
    if (status == 0) {
        // Read back after the write: the records are asked for again.
        QVERIFY(m_lab->fan().receivedCommands().contains("A"));
        QCOMPARE(m_lab->fan().receivedCommands().last(),
                 FanProtocol::readRecordCommand(stored.size()));
        QCOMPARE(cli.resultEvent().value("devices").toArray().first().toObject().value("flags"),
                 QJsonValue(flags));
        QCOMPARE(cli.standardError().contains(QStringLiteral("--force")),
                 options.contains(QStringLiteral("--force")));
    } else {
        QVERIFY(m_lab->fan().receivedCommands().isEmpty());
        QVERIFY(cli.standardError().contains(path) || cli.standardError().contains("flags"));
    }
}

void TestCliFan::writeThatFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    QTest::newRow("silent while writing")
        << "noreply:K@1" << 1 << "its curve was erased and not completely written"
        << "no-answer";
    QTest::newRow("gone while writing") << "unplug:K@1" << 1 << "disconnected"
                                        << "no-answer";
    QTest::newRow("read-back differs") << "badrecord:k@1" << 1 << "Invalid record"
                                       << "device-error";
    QTest::newRow("silent at identification") << "noreply:I" << 1 << "does not respond"
                                              << "no-answer";
}

void TestCliFan::writeThatFails()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, code);
    QString error;
    m_lab->fan().injectFault(FanFault::parse(fault, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString path = preset("10,1000\n40,3000\n90,7000\n");

    CliProcess cli;
    // A silent fan is given up on sooner than the tool's own limits.
    cli.setLimits(2000);
    QCOMPARE(cli.run({"write", path, "--json"}), status);
    QVERIFY2(cli.standardError().contains(message), qPrintable(cli.standardError()));
    const QJsonObject device = cli.resultEvent().value("devices").toArray().first().toObject();
    QVERIFY(!device.value("ok").toBool());
    QCOMPARE(device.value("error").toString().isEmpty(), false);
    QCOMPARE(device.value("code").toString(), code);
    if (!m_lab->isFanPlugged())
        QVERIFY(m_lab->plugFan());
}

void TestCliFan::reset()
{
    m_lab->fan().setCurve(pts({{1, 1}, {99, 99}}));
    CliProcess cli;
    QCOMPARE(cli.run({"reset"}), 2);
    QVERIFY(cli.standardError().contains(QStringLiteral("--yes")));
    QCOMPARE(m_lab->fan().storedRecords().size(), 2);

    QCOMPARE(cli.run({"reset", "--yes"}), 0);
    QCOMPARE(storedPoints(m_lab->fan().storedRecords()),
             pts({{10, 1274}, {13, 1380}, {25, 1720}, {50, 6000}}));

    // Before 3.2 the firmware has no factory reset: nothing is sent.
    m_lab->fan().setFirmwareVersion(QStringLiteral("3.1Z"));
    m_lab->fan().clearReceived();
    QCOMPARE(cli.run({"reset", "--yes"}), 1);
    QCOMPARE(m_lab->fan().receivedCommands(), QList<QByteArray>{"I"});
}

void TestCliFan::portChoice_data()
{
    QTest::addColumn<int>("fans");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no fan") << 0 << QStringList() << 3 << "No Vorlan2 fan emulator found.";
    QTest::newRow("two fans") << 2 << QStringList() << 2 << "SERIAL1";
    QTest::newRow("two fans, one chosen by path") << 2 << QStringList{"--port", "PATH1"} << 0 << "";
    QTest::newRow("two fans, one chosen by name") << 2 << QStringList{"--port", "NAME0"} << 0 << "";
    QTest::newRow("a port that is not there")
        << 1 << QStringList{"--port", "ttyNOPE9"} << 3 << "ttyNOPE9";
    QTest::newRow("--all with --port")
        << 2 << QStringList{"--all", "--port", "NAME0"} << 2 << "--all";
}

void TestCliFan::portChoice()
{
    QFETCH(int, fans);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, message);
    if (fans == 0)
        m_lab->unplugFan(0);
    if (fans == 2)
        QVERIFY(m_lab->plugFan(1));
    options.replaceInStrings(QStringLiteral("PATH1"), m_lab->fanSystemLocation(1));
    options.replaceInStrings(QStringLiteral("NAME0"), m_lab->fanPortName(0));
    message.replace(QStringLiteral("SERIAL1"), m_lab->fan(1).serialNumber());

    CliProcess cli;
    QCOMPARE(cli.run(QStringList{"status", "--json"} + options), status);
    QVERIFY2(cli.standardError().contains(message), qPrintable(cli.standardError()));
    if (status == 0) {
        const int chosen = options.contains(m_lab->fanSystemLocation(1)) ? 1 : 0;
        QCOMPARE(cli.resultEvent().value("devices").toArray().first().toObject().value("port"),
                 QJsonValue(m_lab->fanPortName(chosen)));
    }
    if (fans == 0)
        QVERIFY(m_lab->plugFan(0));
}

// A port another program holds is no device to work on, and the tool says
// what holds it up and that closing it helps.
void TestCliFan::heldByAnotherProgram()
{
    QSerialPort holder(m_lab->fanPortName());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    CliProcess cli;
    QCOMPARE(cli.run({"status", "--json"}), 3);
    QVERIFY2(cli.standardError().contains(QStringLiteral("locked by another program")),
             qPrintable(cli.standardError()));
    QCOMPARE(cli.resultEvent().value("devices").toArray().first().toObject().value("outcome"),
             QJsonValue(QStringLiteral("noaccess")));
    holder.close();
    QCOMPARE(cli.run({"status"}), 0);
}

// doctor looks at every fan emulator's port (and only theirs) and finds
// them open to this user.
void TestCliFan::doctorSeesTheFans()
{
    QVERIFY(m_lab->plugFan(1));
    CliProcess cli;
    cli.run({"doctor", "--json"});
    bool allJson = false;
    QStringList ports;
    for (const QJsonObject &event : cli.events(&allJson)) {
        if (event.value("check") != QLatin1String("serial-port"))
            continue;
        ports << event.value("subject").toString();
        QVERIFY2(event.value("ok").toBool(), qPrintable(event.value("detail").toString()));
    }
    QVERIFY(allJson);
    QStringList expected{m_lab->fanSystemLocation(0), m_lab->fanSystemLocation(1)};
    ports.sort();
    expected.sort();
    QCOMPARE(ports, expected);
}

void TestCliFan::doctorAsRoot_data()
{
    QTest::addColumn<QByteArray>("sudoUser");
    QTest::addColumn<QString>("checkedFor");
    QTest::addColumn<bool>("portsOpen");
    QTest::newRow("root itself") << QByteArray() << "root" << true;
    QTest::newRow("root for nobody, who ran sudo") << QByteArray("nobody") << "nobody" << false;
    // No such user, or root again: root's own view, said as such.
    QTest::newRow("sudo by root") << QByteArray("root") << "root" << true;
    QTest::newRow("sudo by a user who is gone") << QByteArray("vl2-no-such-user") << "root" << true;
}

// Run as root, doctor says so; through sudo it checks for the user who ran
// it (the lab's ports belong to root and the group tty, closed to nobody).
void TestCliFan::doctorAsRoot()
{
    if (geteuid() != 0)
        QSKIP("needs root, as sudo gives it");
    QFETCH(QByteArray, sudoUser);
    QFETCH(QString, checkedFor);
    QFETCH(bool, portsOpen);
    const QByteArray saved = qgetenv("SUDO_USER");
    if (sudoUser.isEmpty())
        qunsetenv("SUDO_USER");
    else
        qputenv("SUDO_USER", sudoUser);
    CliProcess cli;
    cli.run({"doctor", "--json"});
    if (saved.isEmpty())
        qunsetenv("SUDO_USER");
    else
        qputenv("SUDO_USER", saved);

    QString rootSubject;
    int ports = 0;
    for (const QJsonObject &event : cli.events()) {
        if (event.value("check") == QLatin1String("root")) {
            rootSubject = event.value("subject").toString();
            QVERIFY(event.value("ok").toBool());
        }
        if (event.value("check") != QLatin1String("serial-port"))
            continue;
        ++ports;
        QVERIFY2(event.value("ok").toBool() == portsOpen,
                 qPrintable(event.value("detail").toString()));
    }
    QCOMPARE(rootSubject, checkedFor);
    QVERIFY(ports > 0);
    if (!portsOpen)
        QCOMPARE(cli.exitStatus(), 3);
}

// Every fan written at once, one progress line each by serial number, a
// summary, and a failure on one of them in the exit status.
void TestCliFan::allInParallel()
{
    plugOthers(true);
    QString error;
    m_lab->fan(2).injectFault(FanFault::parse(QStringLiteral("noreply:K@2"), &error));
    const QString path = preset("10,1000\n40,3000\n90,7000\n");
    CliProcess cli;
    cli.setLimits(2000);
    QCOMPARE(cli.run({"write", path, "--all"}), 1);
    const QString err = cli.standardError();
    QVERIFY2(err.contains(QStringLiteral("2 of 3 devices done")), qPrintable(err));
    for (int board = 0; board < kBoards; ++board) {
        const QString serial = m_lab->fan(board).serialNumber();
        QVERIFY2(err.contains(serial + QStringLiteral(": writing 100%")) || board == 2,
                 qPrintable(err));
        if (board < 2)
            QCOMPARE(storedPoints(m_lab->fan(board).storedRecords()),
                     pts({{10, 1000}, {40, 3000}, {90, 7000}}));
    }

    QCOMPARE(cli.run({"status", "--all", "--json"}), 0);
    QStringList devices;
    for (const QJsonValue &device : cli.resultEvent().value("devices").toArray())
        devices << device.toObject().value("device").toString();
    devices.sort();
    QStringList serials;
    for (int board = 0; board < kBoards; ++board)
        serials << m_lab->fan(board).serialNumber();
    serials.sort();
    QCOMPARE(devices, serials);
}

void TestCliFan::interruptFinishesTheWrite_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("Ctrl+C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("terminal closed") << int(SIGHUP);
}

// Ctrl+C (or a closed terminal) in the middle of a write: the tool finishes
// the write (the device would otherwise keep half a curve), reads it back
// and says so.
void TestCliFan::interruptFinishesTheWrite()
{
    QFETCH(int, signalNumber);
    m_lab->fan().setLatencyMicros(20000, 0);
    QByteArray text;
    QVector<CurvePoint> curve;
    for (int i = 0; i < 27; ++i) {
        text += QByteArray::number(i * 3) + ',' + QByteArray::number(1000 + i * 100) + '\n';
        curve.append({i * 3, 1000 + i * 100});
    }
    const QString path = preset(text);
    CliProcess cli;
    cli.start({"write", path, "--json"});
    QVERIFY(cli.waitForEvent(
        [](const QJsonObject &event) {
            return event.value("phase") == QLatin1String("write") &&
                   event.value("percent").toInt() >= 10;
        },
        30000));
    cli.interrupt(signalNumber);
    QVERIFY(cli.waitForFinished());
    QCOMPARE(cli.exitStatus(), 0);
    QVERIFY2(cli.standardError().contains(QStringLiteral("completed first")),
             qPrintable(cli.standardError()));
    QCOMPARE(storedPoints(m_lab->fan().storedRecords()), curve);
}

QTEST_GUILESS_MAIN(TestCliFan)
#include "tst_clifan.moc"
