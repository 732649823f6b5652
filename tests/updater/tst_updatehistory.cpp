// The update history file on its own: a record kept and read back, and what
// becomes of a damaged, foreign, oversized or unwritable history.
#include "updatehistory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

namespace {
// The argument marks a record so that a test can tell which one it reads back: sample(2) is
// stamped 16:45:02 and has an image size of 3002. The modulo keeps the second valid for larger
// arguments. firmwareBefore stays unset, and keepsRecords checks that it comes back empty.
UpdateRecord sample(int n = 1)
{
    UpdateRecord r;
    r.time = QDateTime(QDate(2026, 12, 14), QTime(16, 45, n % 60), Qt::UTC);
    r.transport = QStringLiteral("rs485");
    r.device = QStringLiteral("ttyUSB0@5");
    r.board = 0x56320001;
    r.hasBoard = true;
    r.firmwareAfter = QStringLiteral("fw 3.3Z");
    r.file = QStringLiteral("vorlan2-fw-3.3Z.dfu");
    r.imageSize = 3000 + n;
    r.sha256 = QString(64, QLatin1Char('a'));
    r.text = QStringLiteral("fw 3.3Z");
    r.outcome = QStringLiteral("done");
    r.state = QStringLiteral("written");
    r.durationMs = 1234;
    return r;
}

// Replaces what the file held. It creates no folder, so the caller makes that first. The file is
// closed on return, so a history opened afterwards sees all the bytes.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

class TestUpdateHistory : public QObject
{
    Q_OBJECT

private slots:
    // Each case on a history of its own.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void keepsRecords();
    void damagedLines_data();
    void damagedLines();
    void recordCutShortDoesNotSwallowTheNext();
    void staysBounded();
    void notARegularFile();
    void unwritableSaysSoOnce();

private:
    // init makes no "data" folder. keepsRecords relies on append to create it, staysBounded and
    // notARegularFile make it themselves, and unwritableSaysSoOnce puts a file in its place.
    QString path() const { return m_dir->filePath(QStringLiteral("data/updates.jsonl")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestUpdateHistory::keepsRecords()
{
    UpdateHistory history(path());
    // Reading before anything was written, with not even the folder there, gives an empty list.
    QVERIFY(history.read().records.isEmpty());
    QString error;
    for (int i = 1; i <= 3; ++i)
        QVERIFY2(history.append(sample(i), &error), qPrintable(error));
    const UpdateHistory::Contents all = history.read();
    QCOMPARE(all.skipped, 0);
    QCOMPARE(all.records.size(), 3);
    // Records come oldest first, so the first one is sample(1). The reference points into "all",
    // which has to outlive it.
    const UpdateRecord &r = all.records.constFirst();
    const UpdateRecord s = sample(1);
    QCOMPARE(r.time, s.time);
    QCOMPARE(r.device, s.device);
    QCOMPARE(r.board, s.board);
    QCOMPARE(r.imageSize, s.imageSize);
    QCOMPARE(r.sha256, s.sha256);
    QCOMPARE(r.firmwareAfter, s.firmwareAfter);
    QVERIFY(r.firmwareBefore.isEmpty());
    QCOMPARE(r.outcome, s.outcome);
    QCOMPARE(r.durationMs, s.durationMs);
    // A limit keeps the newest records and their order: of 1, 2 and 3, read(2) returns 2 and 3, so
    // the first has image size 3002. A limit of 0 means no records, not no limit.
    QCOMPARE(history.read(2).records.constFirst().imageSize, sample(2).imageSize);
    QCOMPARE(history.read(0).records.size(), 0);

    // One line each, for people.
    const QString line = UpdateHistory::describe(r);
    // The second 01 and the 3001 bytes come from sample(1). The start and the end of the line are
    // checked apart, which leaves open what stands between the board and the hash.
    QVERIFY2(line.startsWith(QStringLiteral("2026-12-14 16:45:01 UTC  rs485  ttyUSB0@5  done "
                                            "(written)  vorlan2-fw-3.3Z.dfu  \"fw 3.3Z\"  3001 "
                                            "bytes  board 0x56320001")),
             qPrintable(line));
    QVERIFY(line.endsWith(QStringLiteral("sha256 ") + s.sha256));
    QVERIFY(!line.contains(QLatin1Char('\n')));
}

void TestUpdateHistory::damagedLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("text") << QByteArray("this is no record");
    // The length is given because the data starts with a zero byte; without it the array would end
    // there and be empty.
    QTest::newRow("binary") << QByteArray("\x00\xff\x7b\x22\x01", 5);
    QTest::newRow("array") << QByteArray("[1,2,3]");
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("time that does not parse")
        << QByteArray(R"({"time":"yesterday","transport":"usb","outcome":"done",)"
                      R"("imageSize":1,"durationMs":1})");
    QTest::newRow("size as text") << QByteArray(
        R"({"time":"2026-12-14T10:00:00Z","transport":"usb","outcome":"done",)"
        R"("imageSize":"1","durationMs":1})");
    QTest::newRow("negative duration")
        << QByteArray(R"({"time":"2026-12-14T10:00:00Z","transport":"usb","outcome":"done",)"
                      R"("imageSize":1,"durationMs":-5})");
    QTest::newRow("fractional size")
        << QByteArray(R"({"time":"2026-12-14T10:00:00Z","transport":"usb","outcome":"done",)"
                      R"("imageSize":1.5,"durationMs":1})");
    QTest::newRow("hash that is no hash")
        << QByteArray(R"({"time":"2026-12-14T10:00:00Z","transport":"usb","outcome":"done",)"
                      R"("imageSize":1,"durationMs":1,"sha256":"zz"})");
    // The line is well-formed JSON, so parsing alone does not turn it away.
    QTest::newRow("huge text field")
        << QByteArray(R"({"time":"2026-12-14T10:00:00Z","transport":"usb","outcome":"done",)"
                      R"("imageSize":1,"durationMs":1,"text":")") +
               QByteArray(5000, 'x') + QByteArray(R"("})");
    // There is no line break inside, so however the reader splits up its reading, this must count
    // as one skipped line.
    QTest::newRow("over a line's length") << QByteArray(100000, '{');
    QTest::newRow("deep nesting") << QByteArray(4000, '[') + QByteArray(4000, ']');
}

// Lines that are no record are counted and skipped; the records around them
// are kept.
void TestUpdateHistory::damagedLines()
{
    QFETCH(QByteArray, line);
    UpdateHistory history(path());
    QVERIFY(history.append(sample(1), nullptr));
    QFile file(path());
    QVERIFY(file.open(QIODevice::Append));
    file.write(line + "\n");
    // Closing flushes the damaged line to disk before the history appends again, so that it really
    // lies between the two records.
    file.close();
    QVERIFY(history.append(sample(2), nullptr));

    const UpdateHistory::Contents contents = history.read();
    QCOMPARE(contents.records.size(), 2);
    QCOMPARE(contents.skipped, 1);
    QVERIFY(contents.error.isEmpty());
}

// A full disk that cut a record short: the next record starts a line of its
// own, and only the piece is lost.
void TestUpdateHistory::recordCutShortDoesNotSwallowTheNext()
{
    UpdateHistory history(path());
    QVERIFY(history.append(sample(1), nullptr));
    QFile file(path());
    QVERIFY(file.open(QIODevice::Append));
    // No line break follows the piece. If append did not start a new line, sample(2) would be
    // glued to it and both would be lost, leaving one record instead of two.
    file.write(R"({"time":"2026-12-14T1)");
    file.close();
    QVERIFY(history.append(sample(2), nullptr));
    const UpdateHistory::Contents contents = history.read();
    QCOMPARE(contents.records.size(), 2);
    QCOMPARE(contents.skipped, 1);
}

// A history past its limit moves aside once; the two files together stay
// within twice the limit and the newest records are read.
void TestUpdateHistory::staysBounded()
{
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    // The file is kMaxBytes - 9 bytes long with its line break, still under the limit, but the
    // next record is longer than the 9 bytes left. So it is the append that has to move the file
    // aside.
    QVERIFY(writeFile(path(), QByteArray(UpdateHistory::kMaxBytes - 10, 'x') + '\n'));
    UpdateHistory history(path());
    QVERIFY(history.append(sample(7), nullptr));
    // The new file holds just the one record, while the old content now lies under the name ending
    // in ".1".
    QVERIFY(QFileInfo(path()).size() < 1000);
    QVERIFY(QFileInfo::exists(path() + QStringLiteral(".1")));
    const UpdateHistory::Contents contents = history.read();
    QCOMPARE(contents.records.size(), 1);
    QCOMPARE(contents.records.constFirst().imageSize, sample(7).imageSize);
    // The old file, read from its last megabyte, is one damaged line.
    QCOMPARE(contents.skipped, 1);
}

// A FIFO where the history should be would block a reader and a writer.
void TestUpdateHistory::notARegularFile()
{
    QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
    QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    UpdateHistory history(path());
    const UpdateHistory::Contents contents = history.read();
    QVERIFY(contents.records.isEmpty());
    QVERIFY2(contents.error.contains(QStringLiteral("not a regular file")),
             qPrintable(contents.error));
    QString error;
    QVERIFY(!history.append(sample(), &error));
    QVERIFY(error.contains(QStringLiteral("not a regular file")));
    QFile::remove(path());
}

void TestUpdateHistory::unwritableSaysSoOnce()
{
    // A folder where a file stands cannot be made, not even by root.
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("data")), "x"));
    UpdateHistory history(path());
    QString error;
    QVERIFY(!history.append(sample(), &error));
    QVERIFY(!error.isEmpty());
    // Asking uses up the first failure: the second append fails too, yet the next call returns
    // false, so a caller can warn once and not after every update.
    QVERIFY(history.takeFirstFailure());
    QVERIFY(!history.append(sample(), &error));
    QVERIFY(!history.takeFirstFailure());
    QFile::remove(m_dir->filePath(QStringLiteral("data")));
}

// No application object is made; nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestUpdateHistory)
#include "tst_updatehistory.moc"
