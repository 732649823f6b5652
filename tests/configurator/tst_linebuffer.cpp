/*
 * Checks how a LineBuffer cuts received bytes into lines at LF, wherever the chunk borders fall,
 * and how it keeps to its size limit. The data functions pair chunks with the lines expected from
 * them; framing() and overlongLine() run a row through feed() on a fresh buffer and then use
 * pendingSize() to see what is left over. The remaining tests call append(), takeLine() and
 * clear() by hand, where the order of calls matters. A line longer than kMaxLineLength is dropped
 * up to its LF, and the line after it must come out whole.
 */
#include "linebuffer.h"

#include <QtTest>

namespace {
// Feeds the chunks one by one and takes every line that becomes complete,
// as the receive handler does.
QList<QByteArray> feed(LineBuffer &buffer, const QList<QByteArray> &chunks)
{
    QList<QByteArray> lines;
    for (const QByteArray &chunk : chunks) {
        buffer.append(chunk);
        QByteArray line;
        // One chunk may complete several lines, so takeLine() is asked until it says no. Bytes
        // after the last LF stay in the buffer for the next chunk.
        while (buffer.takeLine(&line))
            lines.append(line);
    }
    return lines;
}
} // namespace

class TestLineBuffer : public QObject
{
    Q_OBJECT

private slots:
    void framing_data();
    void framing();
    void linesOneAtATime();
    void clearDropsPendingBytes();
    void overlongLine_data();
    void overlongLine();
    void staysBoundedWithoutLineFeeds();
};

void TestLineBuffer::framing_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("lines");
    // Bytes still waiting for an LF after the last chunk, e.g. 3 for the K01 of "partial tail
    // kept".
    QTest::addColumn<int>("pending");

    QTest::newRow("reply in pieces")
        << QList<QByteArray>{"R12", "34\n"} << QList<QByteArray>{"R1234"} << 0;
    QTest::newRow("several lines in one chunk")
        << QList<QByteArray>{"t25,12000\nR3000\nr1500\n"}
        << QList<QByteArray>{"t25,12000", "R3000", "r1500"} << 0;
    QTest::newRow("empty lines are lines")
        << QList<QByteArray>{"\nR1\n\n\nr2\n"} << QList<QByteArray>{"", "R1", "", "", "r2"} << 0;
    QTest::newRow("CR stays") << QList<QByteArray>{"I Vorlan2 3.2Z\r\n"}
                              << QList<QByteArray>{"I Vorlan2 3.2Z\r"} << 0;
    QTest::newRow("partial tail kept")
        << QList<QByteArray>{"A\nK0", "1"} << QList<QByteArray>{"A"} << 3;
    QTest::newRow("byte by byte") << QList<QByteArray>{"L", "1", "\n", "W", "\n"}
                                  << QList<QByteArray>{"L1", "W"} << 0;
    QTest::newRow("nothing") << QList<QByteArray>{"", ""} << QList<QByteArray>{} << 0;
    // The lengths are explicit because the NUL would otherwise end the string after the I.
    QTest::newRow("binary bytes pass") << QList<QByteArray>{QByteArray("I\0\xff\n", 4)}
                                       << QList<QByteArray>{QByteArray("I\0\xff", 3)} << 0;
    // The LF does not count towards the limit: exactly kMaxLineLength bytes before it still make a
    // line.
    QTest::newRow("line of exactly the limit")
        << QList<QByteArray>{QByteArray(LineBuffer::kMaxLineLength, 'x') + "\nr1\n"}
        << QList<QByteArray>{QByteArray(LineBuffer::kMaxLineLength, 'x'), "r1"} << 0;
    // Here the sum of two chunks meets the limit and the LF comes alone. The second count needs
    // kMaxLineLength to be at least 4000.
    QTest::newRow("limit reached in pieces")
        << QList<QByteArray>{QByteArray(4000, 'x'),
                             QByteArray(LineBuffer::kMaxLineLength - 4000, 'y'), "\n"}
        << QList<QByteArray>{QByteArray(4000, 'x') +
                             QByteArray(LineBuffer::kMaxLineLength - 4000, 'y')}
        << 0;
}

void TestLineBuffer::framing()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, pending);

    LineBuffer buffer;
    QCOMPARE(feed(buffer, chunks), lines);
    QCOMPARE(buffer.pendingSize(), pending);
}

// The caller may stop between two lines (the link was closed by a reply) and
// take the rest later; nothing is lost or repeated.
void TestLineBuffer::linesOneAtATime()
{
    LineBuffer buffer;
    buffer.append("a\nbb\n\nccc");
    // The preset value shows that takeLine() replaces the output rather than adding to it.
    QByteArray line = "stale";
    QVERIFY(buffer.takeLine(&line));
    QCOMPARE(line, QByteArray("a"));
    // Arrives while bb, an empty line and ccc still wait; the c must join the ccc, so the fourth
    // line is cccc.
    buffer.append("c\nd");
    QVERIFY(buffer.takeLine(&line));
    QCOMPARE(line, QByteArray("bb"));
    QVERIFY(buffer.takeLine(&line));
    QCOMPARE(line, QByteArray(""));
    QVERIFY(buffer.takeLine(&line));
    QCOMPARE(line, QByteArray("cccc"));
    line = "untouched";
    QVERIFY(!buffer.takeLine(&line));
    QCOMPARE(line, QByteArray("untouched"));
    QCOMPARE(buffer.pendingSize(), 1);
    buffer.append("\n");
    QVERIFY(buffer.takeLine(&line));
    QCOMPARE(line, QByteArray("d"));
    QCOMPARE(buffer.pendingSize(), 0);
}

void TestLineBuffer::clearDropsPendingBytes()
{
    LineBuffer buffer;
    buffer.append("R1\nr2\nt3");
    QByteArray line;
    QVERIFY(buffer.takeLine(&line));
    buffer.clear();
    QCOMPARE(buffer.pendingSize(), 0);
    QVERIFY(!buffer.takeLine(&line));
    // Neither r2 nor t3 may turn up in front of the new line.
    QCOMPARE(feed(buffer, {"I ok\n"}), QList<QByteArray>{"I ok"});

    // clear() also ends the discarding of an overlong line: a new link starts clean.
    buffer.append(QByteArray(LineBuffer::kMaxLineLength + 1, 'z'));
    buffer.clear();
    QCOMPARE(feed(buffer, {"A\n"}), QList<QByteArray>{"A"});
}

void TestLineBuffer::overlongLine_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("lines");

    const QByteArray over(LineBuffer::kMaxLineLength + 1, 'x');
    // The tail of an overlong line looks like a reply ("r5") but must not be taken for one.
    QTest::newRow("unterminated, tail in next chunk")
        << QList<QByteArray>{"A\n" + over, "r5\nR7\n"} << QList<QByteArray>{"A", "R7"};
    QTest::newRow("tail spread over chunks")
        << QList<QByteArray>{over, "yyyy", "r5", "\nR7\n"} << QList<QByteArray>{"R7"};
    QTest::newRow("terminated in the same chunk")
        << QList<QByteArray>{"A\n" + over + "\nR7\n"} << QList<QByteArray>{"A", "R7"};
    // The r left from the first chunk plus kMaxLineLength nines is one byte too long.
    QTest::newRow("grows over the limit across chunks")
        << QList<QByteArray>{"R1\nr", QByteArray(LineBuffer::kMaxLineLength, '9'), "\nt1,2\n"}
        << QList<QByteArray>{"R1", "t1,2"};
    // 4000 + 200 = 4200 bytes must be over the limit, so the row holds only while kMaxLineLength
    // is below 4200.
    QTest::newRow("terminated in the chunk that crosses the limit")
        << QList<QByteArray>{QByteArray(4000, 'x'), QByteArray(200, 'x') + "\nr2\n"}
        << QList<QByteArray>{"r2"};
}

void TestLineBuffer::overlongLine()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, lines);

    LineBuffer buffer;
    QCOMPARE(feed(buffer, chunks), lines);
    // The rows end in LF, so neither a dropped line nor its tail may leave bytes behind.
    QCOMPARE(buffer.pendingSize(), 0);
}

// A port that never sends a line feed (wrong device or line speed) must not
// make the buffer grow; the first LF afterwards ends the garbage, and framing
// resumes with the next line.
void TestLineBuffer::staysBoundedWithoutLineFeeds()
{
    LineBuffer buffer;
    const QByteArray noise(1000, '\x55');
    for (int i = 0; i < 2000; ++i) {
        buffer.append(noise);
        QByteArray line;
        QVERIFY(!buffer.takeLine(&line));
        QVERIFY2(buffer.pendingSize() <= LineBuffer::kMaxLineLength,
                 qPrintable(QString::number(buffer.pendingSize())));
    }
    QCOMPARE(feed(buffer, {"end of noise\nI hello\n"}), QList<QByteArray>{"I hello"});
}

QTEST_GUILESS_MAIN(TestLineBuffer)
#include "tst_linebuffer.moc"
