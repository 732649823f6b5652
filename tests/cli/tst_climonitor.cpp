/*
 * Starts the command-line tool as a child process and compares what it prints with the state of
 * emulated fans that live in the test process. One DeviceLab serves the whole run; init() brings
 * it back to a known state before a row, with board 0 plugged and board 1 unplugged. A test then
 * adjusts the fans, runs CliProcess to its end or interrupts it, and checks exit status, output
 * lines and parsed events. The emulator's own record of received commands is a second witness,
 * independent of the tool's output.
 */
#include "cliprocess.h"
#include "devicelab.h"
#include "fanfault.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

namespace {
constexpr int kBoards = 2;
// Compared whole with the first CSV line. The column order is also that of the CSV pattern in
// linePerPollAndDevice(), so a new column has to be added in both.
const char kCsvHeader[] = "time,device,current_rpm,max_rpm,temperature_c,voltage_v,status";
} // namespace

// "monitor" as a process against the lab's fans: a line per poll and device,
// a device that falls silent or goes away as a line of its own, Ctrl+C.
class TestCliMonitor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase() { m_lab.reset(); }

    void linePerPollAndDevice_data();
    void linePerPollAndDevice();
    void lostDevice_data();
    void lostDevice();
    void interruptEndsCleanly();
    void usage_data();
    void usage();

private:
    int polls(int board) const;
    // Null until initTestCase() builds it and again after cleanupTestCase().
    std::unique_ptr<DeviceLab> m_lab;
};

void TestCliMonitor::initTestCase()
{
    m_lab = std::make_unique<DeviceLab>(DeviceLab::Fan, kBoards);
    // A failure here makes QtTest skip the test functions, so they can use m_lab without checking
    // it.
    QVERIFY2(m_lab->isValid(), qPrintable(m_lab->errorString()));
}

// QtTest calls this before each data row, not just once per function, so a row cannot inherit
// faults or counts from the one before.
void TestCliMonitor::init()
{
    for (int board = 0; board < kBoards; ++board) {
        // Board 1 was unplugged at the end of the previous init(), and an "unplug" fault may have
        // taken a board away during a row.
        if (!m_lab->isFanPlugged(board))
            QVERIFY(m_lab->plugFan(board));
        FanEmulatorModel &fan = m_lab->fan(board);
        fan.clearFaults();
        fan.setFirmwareVersion(QStringLiteral("3.2Z"));
        fan.setLatencyMicros(0, 0);
        // 25 % for board 0 and 45 % for board 1, so the boards are not set alike.
        fan.setDutyPercent(25 + board * 20);
        // Comes after plugging and setup so that polls() starts from zero for the row.
        fan.clearReceived();
    }
    // Leaves one fan as the default; a row that wants two plugs this one in again.
    m_lab->unplugFan(1);
}

int TestCliMonitor::polls(int board) const
{
    // Counted at the fan since init() cleared its record, so a poll the tool makes but does not
    // print still shows.
    return int(m_lab->fan(board).receivedCommands().count("t"));
}

void TestCliMonitor::linePerPollAndDevice_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("fans");
    QTest::newRow("CSV") << "--csv" << 1;
    QTest::newRow("CSV, every fan") << "--csv" << 2;
    QTest::newRow("JSON lines") << "--json" << 1;
    // An empty format means that no format option is passed, which selects the text output.
    QTest::newRow("text") << "" << 1;
}

// Takes the lines that are not polls off the list first, the CSV header in front or the JSON
// result at the end, so that what remains can be counted as polls times fans.
void TestCliMonitor::linePerPollAndDevice()
{
    QFETCH(QString, format);
    QFETCH(int, fans);
    if (fans == 2)
        QVERIFY(m_lab->plugFan(1));
    constexpr int kCount = 3;
    QStringList arguments{"monitor", "--count", QString::number(kCount), "--interval", "1"};
    if (!format.isEmpty())
        arguments << format;
    if (fans == 2)
        arguments << "--all";

    CliProcess cli;
    QCOMPARE(cli.run(arguments), 0);
    QStringList lines = cli.standardOutput().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (format == QLatin1String("--csv"))
        QCOMPARE(lines.takeFirst(), QLatin1String(kCsvHeader));
    // Serialising the parsed result again gives the same text because QJsonObject keeps its keys
    // sorted; the tool has to print it compact, on one line.
    if (format == QLatin1String("--json"))
        QCOMPARE(
            lines.takeLast(),
            QString::fromUtf8(QJsonDocument(cli.resultEvent()).toJson(QJsonDocument::Compact)));
    // Three lines for one fan, six for two. Together with the count per fan below, this leaves no
    // room for a stray line.
    QCOMPARE(lines.size(), kCount * fans);
    for (int board = 0; board < fans; ++board) {
        // The window's poll, once per interval and no more.
        QCOMPARE(polls(board), kCount);
        const FanEmulatorModel &fan = m_lab->fan(board);
        const QString serial = fan.serialNumber();
        const QString volts = QString::number(fan.supplyMillivolts() / 1000.0, 'f', 3);
        // Local time with milliseconds and a numeric UTC offset. This is a pattern, so it goes
        // into the expressions below unescaped, unlike the voltage, whose point must match
        // literally.
        const QString time =
            QStringLiteral(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
        QRegularExpression expected;
        // The two-argument arg() fills %1 and %2 in one pass, and the single ones then take %3
        // onwards in order. The JSON pattern relies on the sorted keys: currentSpeed, device,
        // event, maxSpeed, with whatever lies between skipped.
        if (format == QLatin1String("--csv"))
            expected.setPattern(QStringLiteral("^%1,%2,%3,%4,%5,%6,ok$")
                                    .arg(time, serial)
                                    .arg(fan.currentSpeed())
                                    .arg(fan.maximumSpeed())
                                    .arg(fan.temperature())
                                    .arg(QRegularExpression::escape(volts)));
        else if (format == QLatin1String("--json"))
            expected.setPattern(
                QStringLiteral(R"("currentSpeed":%1.*"device":"%2".*"event":"poll".*"maxSpeed":%3)")
                    .arg(fan.currentSpeed())
                    .arg(serial)
                    .arg(fan.maximumSpeed()));
        else
            expected.setPattern(QStringLiteral("^%1 %2: %3 rpm of %4 rpm, %5 °C, %6 V$")
                                    .arg(time, serial)
                                    .arg(fan.currentSpeed())
                                    .arg(fan.maximumSpeed())
                                    .arg(fan.temperature())
                                    .arg(QRegularExpression::escape(volts)));
        QCOMPARE(lines.filter(expected).size(), kCount);
    }
}

void TestCliMonitor::lostDevice_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("format");
    // A part of the line, not all of it. In the CSV rows the time before the first comma is left
    // out, and the four empty fields are the two speeds, temperature and voltage, followed by the
    // status column.
    QTest::addColumn<QString>("lostLine");
    // Silent from the second poll on (the identification and the three
    // lines of the first pass); later intervals try the device again, which
    // stays silent: the loss is told once.
    QTest::newRow("silent, CSV") << "noreply@4*all"
                                 << "--csv"
                                 << ",VL2F-000417,,,,,silent";
    QTest::newRow("silent, JSON") << "noreply@4*all"
                                  << "--json"
                                  << R"("event":"lost")";
    QTest::newRow("unplugged, CSV") << "unplug:t@1"
                                    << "--csv"
                                    << ",VL2F-000417,,,,,disconnected";
    QTest::newRow("unplugged, text") << "unplug:t@1"
                                     << ""
                                     << "VL2F-000417: The device was disconnected";
}

void TestCliMonitor::lostDevice()
{
    QFETCH(QString, fault);
    QFETCH(QString, format);
    QFETCH(QString, lostLine);
    QString error;
    m_lab->fan().injectFault(FanFault::parse(fault, &error));
    // A fault that does not parse fails the row here, instead of letting it run against a healthy
    // fan.
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList arguments{"monitor", "--count", "4", "--interval", "1"};
    if (!format.isEmpty())
        arguments << format;

    CliProcess cli;
    // Losing a device makes the status 1 even though polls before the loss were printed.
    QCOMPARE(cli.run(arguments), 1);
    const QStringList lines = cli.standardOutput().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.filter(lostLine).size(), 1);
    // The poll before the loss is there, and the loss comes after it.
    int lost = 0;
    while (lost < lines.size() && !lines.at(lost).contains(lostLine))
        ++lost;
    // The index equals the number of lines before the loss: header and one poll make 2 for CSV,
    // one poll makes 1 for the other formats.
    QVERIFY2(lost >= (format == QLatin1String("--csv") ? 2 : 1), qPrintable(lines.join('\n')));
    if (format == QLatin1String("--json")) {
        // Of the four polls asked for, just the first pass succeeded, so the result counts one
        // poll and one loss.
        const QJsonObject device = cli.resultEvent().value("devices").toArray().first().toObject();
        QCOMPARE(device.value("polls").toInt(), 1);
        QCOMPARE(device.value("lost").toInt(), 1);
        QCOMPARE(device.value("ok").toBool(), false);
    }
}

// Ctrl+C ends a run without a count: what was polled is out, the result
// follows, and the status is that of the devices (all well here).
void TestCliMonitor::interruptEndsCleanly()
{
    CliProcess cli;
    cli.start({"monitor", "--json", "--interval", "1"});
    int seen = 0;
    // The && counts poll events and passes over others; the wait ends at the second one, so the
    // interrupt lands in a run that is well under way.
    QVERIFY(cli.waitForEvent(
        [&seen](const QJsonObject &event) {
            return event.value("event") == QLatin1String("poll") && ++seen >= 2;
        },
        30000));
    cli.interrupt();
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitStatus(), 0);
    bool allJson = false;
    const QList<QJsonObject> events = cli.events(&allJson);
    QVERIFY(allJson);
    QCOMPARE(events.last().value("event").toString(), QStringLiteral("result"));
    QCOMPARE(events.last().value("command").toString(), QStringLiteral("monitor"));
    // The notice goes to standard error, which keeps standard output pure JSON.
    QVERIFY(cli.standardError().contains(QStringLiteral("Interrupted")));
}

void TestCliMonitor::usage_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    // The message column holds the offending value or option, which the error has to name.
    QTest::newRow("faster than once a second") << QStringList{"--interval", "0.5"} << "0.5";
    QTest::newRow("no number") << QStringList{"--interval", "soon"} << "soon";
    QTest::newRow("not a number either") << QStringList{"--interval", "nan"} << "nan";
    QTest::newRow("no polls") << QStringList{"--count", "0"} << "count";
    QTest::newRow("CSV and JSON") << QStringList{"--csv", "--json"} << "--csv";
    QTest::newRow("--all and --port") << QStringList{"--all", "--port", "ttyACM0"} << "--all";
}

void TestCliMonitor::usage()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    CliProcess cli;
    QCOMPARE(cli.run(QStringList{"monitor"} + options), 2);
    QVERIFY2(cli.standardError().contains(message), qPrintable(cli.standardError()));
    // Refused before the fan was asked anything; init() cleared the record, so a poll here could
    // only come from this run.
    QCOMPARE(polls(0), 0);
}

QTEST_GUILESS_MAIN(TestCliMonitor)
#include "tst_climonitor.moc"
