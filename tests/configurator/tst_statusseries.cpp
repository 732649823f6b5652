/*
 * Checks the ring of fan status polls that StatusSeries keeps: which neighbours join into a line,
 * what the capacity and the one-day limit drop, and how the polls come out as CSV. Short scripts
 * go through build(), which stamps times from kStart and numbers the readings by speed, so a
 * result tells which polls survived. shape() turns a series back into text for comparison. Each
 * _data() method fills the rows that its test fetches. The expected CSV times rely on the Moscow
 * zone set in initTestCase(), so a test that changes the zone has to put it back.
 */
#include "statusseries.h"

#include <QTemporaryDir>
#include <QtTest>
#include <ctime>

namespace {
// 2026-12-14 16:45:00 UTC.
constexpr qint64 kStart = 1797266700000LL;

// A compact way to write a series: "r" a reading, "s" silent, "d"
// disconnected, each optionally followed by "+N", the seconds since the one
// before (default 2).
StatusSeries build(const QString &script, int capacity = StatusSeries::kDefaultCapacity)
{
    StatusSeries series(capacity);
    qint64 t = kStart;
    bool first = true;
    quint32 n = 0;
    for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int plus = step.indexOf(QLatin1Char('+'));
        // The first step stays at kStart even if it carries a "+N". The number may be negative:
        // "r+-30" yields -30 and moves the time back by 30 s.
        if (!first)
            t += (plus < 0 ? 2 : step.mid(plus + 1).toLongLong()) * 1000;
        first = false;
        switch (step.at(0).toLatin1()) {
        case 'r': {
            StatusSeries::Poll poll;
            poll.msecs = t;
            poll.hasCurrent = poll.hasMax = poll.hasBoard = true;
            // Only readings advance n, so speeds run 1000, 1001, 1002 and so on across gaps, and a
            // speed identifies the poll it came from.
            poll.currentRpm = 1000 + n++;
            poll.maxRpm = 6000;
            poll.degrees = 25;
            poll.millivolts = 12000;
            series.append(poll);
            break;
        }
        case 's':
            series.appendGap(t, StatusSeries::Silent);
            break;
        default:
            series.appendGap(t, StatusSeries::Disconnected);
            break;
        }
    }
    return series;
}

// The kinds kept and which readings join the one before, as "r-r r s r".
QString shape(const StatusSeries &series)
{
    QString text;
    for (int i = 0; i < series.size(); ++i) {
        // Asked from index 1 on, since the first entry has none before it.
        if (i > 0)
            text += series.joinsPrevious(i) ? QLatin1Char('-') : QLatin1Char(' ');
        const StatusSeries::Kind kind = series.at(i).kind;
        text += kind == StatusSeries::Reading  ? QLatin1Char('r')
                : kind == StatusSeries::Silent ? QLatin1Char('s')
                                               : QLatin1Char('d');
    }
    return text;
}
} // namespace

// Lets Poll travel through the QVariant behind addColumn() and QFETCH. The macro has to stand at
// global scope, outside the namespace above.
Q_DECLARE_METATYPE(StatusSeries::Poll)

class TestStatusSeries : public QObject
{
    Q_OBJECT

private slots:
    // The offset in the text is the local one: a zone without summer time.
    void initTestCase()
    {
        qputenv("TZ", "Europe/Moscow");
        // Makes the C library take up the changed TZ at once.
        tzset();
    }
    void joinsAndGaps_data();
    void joinsAndGaps();
    void bounded_data();
    void bounded();
    void csv_data();
    void csv();
    void savedWholeOrNotAtAll();
    void timeCarriesItsOffset_data();
    void timeCarriesItsOffset();
};

void TestStatusSeries::joinsAndGaps_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("shape");
    QTest::newRow("steady polls join") << "r r r"
                                       << "r-r-r";
    QTest::newRow("silent device breaks the line") << "r r s r r"
                                                   << "r-r s r-r";
    QTest::newRow("disconnected, then back") << "r d r"
                                             << "r d r";
    // The first gap of a run decides its kind: "s s d" leaves a single "s", and the later "d" does
    // not replace it.
    QTest::newRow("a second gap adds nothing") << "r s s d r"
                                               << "r s r";
    QTest::newRow("polling stopped for a minute") << "r r r+60 r"
                                                  << "r-r r-r";
    // 5 s after the previous reading still joins, 6 s does not.
    QTest::newRow("just within the spacing") << "r r+5 r+6"
                                             << "r-r r";
    // A reading earlier than its predecessor starts a new line, and the one 2 s after it joins
    // that line.
    QTest::newRow("clock set back") << "r r+-30 r"
                                    << "r r-r";
    QTest::newRow("a gap first") << "s r r"
                                 << "s r-r";
}

void TestStatusSeries::joinsAndGaps()
{
    QFETCH(QString, script);
    QFETCH(QString, shape);
    // The fetched local variable hides the function of the same name, hence the "::".
    QCOMPARE(::shape(build(script)), shape);
}

void TestStatusSeries::bounded_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("size");
    QTest::addColumn<quint32>("oldestRpm");
    QTest::newRow("under capacity") << "r r r" << 5 << 3 << 1000u;
    QTest::newRow("full ring drops the oldest") << "r r r r r r r" << 5 << 5 << 1002u;
    // 23 readings run from 1000 to 1022. The last five are kept, so the oldest is 1018.
    QTest::newRow("wrapped twice") << QString("r ").repeated(23) << 5 << 5 << 1018u;
    // A day and a second after the first poll, the first is gone, whatever
    // room is left.
    QTest::newRow("older than a day") << "r r r+86399" << 100 << 2 << 1001u;
    // 43200 polls span 43199 * 2 = 86398 s, just short of a day, so none is dropped.
    QTest::newRow("a day of 2 s polls fits")
        << QString("r ").repeated(43200) << 86400 << 43200 << 1000u;
    // One poll more makes the span exactly 86400 s, and the first goes: an age of a full day is
    // already too old.
    QTest::newRow("a day and a poll of 2 s polls")
        << QString("r ").repeated(43201) << 86400 << 43200 << 1001u;
    // The day's limit frees room at the front while the ring still grows.
    QTest::newRow("grows after dropping") << "r r+5 r+86396 r+1 r+1" << 4 << 4 << 1001u;
}

void TestStatusSeries::bounded()
{
    QFETCH(QString, script);
    QFETCH(int, capacity);
    QFETCH(int, size);
    QFETCH(quint32, oldestRpm);
    const StatusSeries series = build(script, capacity);
    QCOMPARE(series.size(), size);
    QCOMPARE(series.at(0).currentRpm, oldestRpm);
    // Oldest to newest, one after the other.
    for (int i = 1; i < series.size(); ++i)
        QCOMPARE(series.at(i).currentRpm, series.at(i - 1).currentRpm + 1);
    // With 5 kept from 1018 on, the newest is 1018 + 5 - 1 = 1022.
    QCOMPARE(series.lastReading()->currentRpm, oldestRpm + quint32(size) - 1);
    // Times strictly rise in these scripts, so searching for the newest time can only find the
    // last index.
    QCOMPARE(series.firstAtOrAfter(series.last().msecs), size - 1);
}

void TestStatusSeries::csv_data()
{
    QTest::addColumn<StatusSeries::Poll>("poll");
    QTest::addColumn<QByteArray>("line");
    StatusSeries::Poll full;
    full.msecs = kStart + 123;
    full.hasCurrent = full.hasMax = full.hasBoard = true;
    full.currentRpm = 1720;
    full.maxRpm = 6000;
    full.degrees = 25;
    // Stored in millivolts but written in volts with three decimals: 12345 becomes 12.345.
    full.millivolts = 12345;
    full.device = QStringLiteral("VL2F-000417");
    QTest::newRow("reading") << full
                             << QByteArray("2026-12-14T19:45:00.123+03:00,VL2F-000417,1720,6000,"
                                           "25,12.345,ok\n");
    StatusSeries::Poll partial = full;
    partial.hasMax = false;
    partial.hasBoard = false;
    // The largest quint32, which would come out as -1 if it passed through a signed 32-bit value.
    partial.currentRpm = 4294967295u;
    QTest::newRow("what did not parse stays empty")
        << partial << QByteArray("2026-12-14T19:45:00.123+03:00,VL2F-000417,4294967295,,,,ok\n");
    // Keeps the numbers and has... flags of the full poll. The expected line leaves them blank all
    // the same, so the kind outranks the flags.
    StatusSeries::Poll silent = full;
    silent.kind = StatusSeries::Silent;
    QTest::newRow("silent") << silent
                            << QByteArray("2026-12-14T19:45:00.123+03:00,VL2F-000417,,,,,silent\n");
    StatusSeries::Poll gone = silent;
    gone.kind = StatusSeries::Disconnected;
    // A comma or quote in the name puts the field in quotes, with inner quotes doubled.
    gone.device = QStringLiteral("odd, \"name\"");
    QTest::newRow("disconnected, a name with a comma")
        << gone
        << QByteArray("2026-12-14T19:45:00.123+03:00,\"odd, \"\"name\"\"\",,,,,disconnected\n");
}

void TestStatusSeries::csv()
{
    QFETCH(StatusSeries::Poll, poll);
    QFETCH(QByteArray, line);
    QCOMPARE(StatusSeries::csvLine(poll), line);
    StatusSeries series;
    series.append(poll);
    QCOMPARE(series.toCsv(), StatusSeries::csvHeader() + line);
    QCOMPARE(StatusSeries::csvHeader(),
             QByteArray("time,device,current_rpm,max_rpm,temperature_c,voltage_v,status\n"));
}

// What is saved is the whole recording; a file that cannot be written says why.
void TestStatusSeries::savedWholeOrNotAtAll()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const StatusSeries series = build("r r s r");
    const QString path = dir.filePath(QStringLiteral("fan.csv"));
    QString error;
    QVERIFY2(series.writeCsv(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), series.toCsv());
    file.close();

    // The parent directories do not exist, so the save must fail and fill in the error.
    QVERIFY(!series.writeCsv(dir.filePath(QStringLiteral("no/such/dir.csv")), &error));
    QVERIFY(!error.isEmpty());
    // A second save replaces the first as a whole.
    const StatusSeries shorter = build("d");
    // One gap gives less text than the four entries saved before, so any remainder of the old file
    // would show in the comparison.
    QVERIFY2(shorter.writeCsv(path, &error), qPrintable(error));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), shorter.toCsv());
}

void TestStatusSeries::timeCarriesItsOffset_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTC, no Z") << QByteArray("UTC") << "2026-12-14T16:45:00.000+00:00";
    // Half-hour offset and negative sign together: 16:45 UTC less 3:30 is 13:15.
    QTest::newRow("west of it") << QByteArray("America/St_Johns")
                                << "2026-12-14T13:15:00.000-03:30";
}

void TestStatusSeries::timeCarriesItsOffset()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    qputenv("TZ", zone);
    tzset();
    QCOMPARE(StatusSeries::isoTime(kStart), text);
    // Back to Moscow time, which the CSV rows are written for.
    initTestCase();
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestStatusSeries)
#include "tst_statusseries.moc"
