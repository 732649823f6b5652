/*
 * Checks that preset text turns into curve points and optional device flags, and back again. Table
 * rows feed raw bytes to parsePreset, which either accepts the whole content or refuses it,
 * handing back the offending line and no points. formatPreset gets a fixed time where its exact
 * bytes are compared, and its output is parsed again to show that points and flags survive the
 * trip. The cases share no state, so they can run in any order.
 */
#include "presetformat.h"

#include "curvepoints.h"

#include <QtTest>

class TestPresetFormat : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs slots by name: the one ending in _data fills the table, then its partner runs
    // once per row. Renaming one without the other breaks the pair.
    void parsesValidFiles_data();
    void parsesValidFiles();
    void refusesInvalidLine_data();
    void refusesInvalidLine();
    void formatsHeaderAndLines();
    void roundTrip();
    void flagsLine_data();
    void flagsLine();
};

void TestPresetFormat::parsesValidFiles_data()
{
    // The column name and type must match the QFETCH in the partner slot exactly, or the fetch
    // fails at run time.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QVector<CurvePoint>>("points");

    QTest::newRow("template") << QByteArray(
                                     "# Default preset\n10,1274\n13,1380\n25,1720\n50,6000\n")
                              << pts({{10, 1274}, {13, 1380}, {25, 1720}, {50, 6000}});
    // Between the numbers stands one comma, one semicolon or a run of blanks and tabs. The refused
    // rows show that these do not mix: "10, 1274" is invalid.
    QTest::newRow("separators")
        << QByteArray("1,2\n3;4\n5 6\n7     8\n9\t10\n11\t\t12\n13 \t 14\n")
        << pts({{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}});
    QTest::newRow("file order kept, duplicates left to the validation")
        << QByteArray("90,100\n10,2000\n90,5\n") << pts({{90, 100}, {10, 2000}, {90, 5}});
    // Both limits are inclusive; 101 and 100001 are refused further down.
    QTest::newRow("range limits") << QByteArray("0,0\n100,100000\n")
                                  << pts({{0, 0}, {100, 100000}});
    // A # hides whatever follows, even the malformed "#10,x", and the last line needs no line end.
    QTest::newRow("comments and blanks") << QByteArray("\n\n   # indented comment\n#\n \t \n"
                                                       "0,0\n\n\n#10,x\n100,3000")
                                         << pts({{0, 0}, {100, 3000}});
    QTest::newRow("empty file") << QByteArray() << QVector<CurvePoint>();
    QTest::newRow("only comments") << QByteArray("# a\n# b\n") << QVector<CurvePoint>();
    // A CR alone on a line is blank after trimming, so it is skipped.
    QTest::newRow("comment and blank lines with CR")
        << QByteArray("# header\r\n\r\n") << QVector<CurvePoint>();
    // The explicit lengths matter: without them QByteArray would end the literal at its first NUL,
    // and the bytes after it would never reach the parser.
    QTest::newRow("stops at NUL") << QByteArray("1,2\n3,4\n", 8) + QByteArray("\0garbage\n", 9)
                                  << pts({{1, 2}, {3, 4}});
    // The text before the NUL still counts as a line, so "30,4" gives a point although no line end
    // follows it.
    QTest::newRow("NUL inside a line")
        << QByteArray("1,2\n30,4", 8) + QByteArray("\0x\n", 3) << pts({{1, 2}, {30, 4}});
    // Read as decimal, not octal: 0100 is 100, not 64.
    QTest::newRow("leading zeros") << QByteArray("007,0100\n") << pts({{7, 100}});
}

void TestPresetFormat::parsesValidFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QVector<CurvePoint>, points);

    const PresetParseResult r = parsePreset(content);
    QVERIFY(r.ok);
    QCOMPARE(r.points, points);
    QVERIFY(r.invalidLine.isEmpty());
}

void TestPresetFormat::refusesInvalidLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("invalidLine");

    // The header and the blank line pass with their CR, so the first point line is the one
    // reported, with its CR kept.
    QTest::newRow("windows line ends")
        << QByteArray("# header\r\n\r\n10,1274\r\n13,1380\r\n") << QStringLiteral("10,1274\r");
    QTest::newRow("blank after comma") << QByteArray("10, 1274\n") << QStringLiteral("10, 1274");
    QTest::newRow("blank before semicolon")
        << QByteArray("10 ;1274\n") << QStringLiteral("10 ;1274");
    QTest::newRow("leading blank") << QByteArray(" 10,1274\n") << QStringLiteral(" 10,1274");
    QTest::newRow("trailing blank") << QByteArray("10,1274 \n") << QStringLiteral("10,1274 ");
    QTest::newRow("two commas") << QByteArray("10,,1274\n") << QStringLiteral("10,,1274");
    QTest::newRow("sign") << QByteArray("-10,1274\n") << QStringLiteral("-10,1274");
    QTest::newRow("decimal point") << QByteArray("10.5,1274\n") << QStringLiteral("10.5,1274");
    QTest::newRow("three numbers") << QByteArray("10,1274,5\n") << QStringLiteral("10,1274,5");
    QTest::newRow("one number") << QByteArray("10\n") << QStringLiteral("10");
    QTest::newRow("trailing comment")
        << QByteArray("10,1274 # x\n") << QStringLiteral("10,1274 # x");
    QTest::newRow("non-ASCII digits")
        << QByteArray("\xd9\xa1,2\n") << QString::fromUtf8("\xd9\xa1,2");
    // Out of range or beyond any integer: refused, never read as 0.
    QTest::newRow("duty over 100") << QByteArray("10,1274\n101,5\n") << QStringLiteral("101,5");
    QTest::newRow("speed over 100000") << QByteArray("5,100001\n") << QStringLiteral("5,100001");
    // 2147483648 is one more than a signed 32-bit integer holds.
    QTest::newRow("beyond 32 bits")
        << QByteArray("5,2147483648\n") << QStringLiteral("5,2147483648");
    QTest::newRow("beyond 64 bits")
        << QByteArray("99999999999999999999,5\n") << QStringLiteral("99999999999999999999,5");
    // Points read before the bad line do not survive.
    QTest::newRow("bad line after points")
        << QByteArray("1,2\n3,4\nfoo\n5,6\n") << QStringLiteral("foo");
}

void TestPresetFormat::refusesInvalidLine()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, invalidLine);

    const PresetParseResult r = parsePreset(content);
    QVERIFY(!r.ok);
    QCOMPARE(r.invalidLine, invalidLine);
    QVERIFY(r.points.isEmpty());
    // -1 stands for no flags, and a refused preset reports it too.
    QCOMPARE(r.flags, -1);
}

void TestPresetFormat::formatsHeaderAndLines()
{
    // The 59 seconds are dropped, not rounded up: the header reads 14:07.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 59));
    // Points are written in the order given, neither sorted nor merged, so 10 appears twice.
    QCOMPARE(formatPreset(pts({{50, 6000}, {10, 1274}, {10, 0}}), when),
             QByteArray("# Fan Preset (2024.03.05 14:07)\n50,6000\n10,1274\n10,0\n"));
    // Afternoon hours stay on the 24-hour clock; midnight reads 00.
    QCOMPARE(formatPreset({}, QDateTime(QDate(1999, 12, 31), QTime(23, 0))),
             QByteArray("# Fan Preset (1999.12.31 23:00)\n"));
    QCOMPARE(formatPreset({}, QDateTime(QDate(2000, 1, 1), QTime(0, 5))),
             QByteArray("# Fan Preset (2000.01.01 00:05)\n"));
    // Flags the device cannot take are not written.
    QCOMPARE(formatPreset({}, when, 4), formatPreset({}, when));
}

void TestPresetFormat::roundTrip()
{
    // Unsorted points, a repeated one and both range limits must all come back unchanged. The
    // current time will do here, because the header is read as a comment.
    const QVector<CurvePoint> points =
        pts({{100, 100000}, {0, 0}, {50, 1500}, {50, 1500}, {7, 99999}});
    const PresetParseResult r = parsePreset(formatPreset(points, QDateTime::currentDateTime()));
    QVERIFY(r.ok);
    QCOMPARE(r.points, points);
}

void TestPresetFormat::flagsLine_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("flags");
    QTest::newRow("as written") << QByteArray("# Fan Preset\n# flags: 2\n0,0\n") << 2;
    QTest::newRow("capitals, no blanks, CR") << QByteArray("#FLAGS:3\r\n0,0\n") << 3;
    QTest::newRow("none") << QByteArray("# Fan Preset\n0,0\n") << -1;
    QTest::newRow("beyond 3") << QByteArray("# flags: 4\n") << -1;
    QTest::newRow("the first line counts") << QByteArray("# flags: 1\n# flags: 2\n") << 1;
    // Not cut down to its first digit: 12 gives no flags rather than 1.
    QTest::newRow("two digits") << QByteArray("# flags: 12\n") << -1;
    QTest::newRow("after a NUL byte") << QByteArray("0,0\n\0# flags: 1\n", 16) << -1;
    QTest::newRow("across lines") << QByteArray("#\nflags: 1\n") << -1;
    // The flags line comes before the bad line "x", yet its value is discarded with the points.
    QTest::newRow("in a refused preset") << QByteArray("# flags: 2\n1,2\nx\n") << -1;
    QTest::newRow("after the points") << QByteArray("1,2\n3,4\n# flags: 3\n") << 3;
    // Only ASCII capitals: Unicode would fold a long s into an s.
    QTest::newRow("long s") << QByteArray("# flag\xc5\xbf: 1\n") << -1;
}

// The device flags the window and the command-line tool keep in presets.
void TestPresetFormat::flagsLine()
{
    QFETCH(QByteArray, content);
    QFETCH(int, flags);
    // Only the flags are compared, since some rows, such as the refused preset, do not parse
    // successfully. Rows expecting -1 end here; the others go on to the write and read back.
    QCOMPARE(parsePreset(content).flags, flags);
    if (flags < 0)
        return;
    // What is written reads back, with the same points; the line follows the
    // header, so an older reader skips it as a comment.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
    const QVector<CurvePoint> points{{10, 1274}, {50, 6000}};
    const QByteArray written = formatPreset(points, when, flags);
    QCOMPARE(written, QByteArray("# Fan Preset (2024.03.05 14:07)\n# flags: ") +
                          QByteArray::number(flags) + "\n10,1274\n50,6000\n");
    const PresetParseResult r = parsePreset(written);
    QVERIFY(r.ok);
    QCOMPARE(r.flags, flags);
    QCOMPARE(r.points, points);
}

// Runs without a GUI application. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPresetFormat)
#include "tst_presetformat.moc"
