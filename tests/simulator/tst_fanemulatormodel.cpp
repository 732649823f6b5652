/*
 * Feeds bytes to a FanEmulatorModel held in memory and compares its answers with the exact text
 * expected. Input goes through receive(), which returns a FanResponse: reply chunks with a time in
 * microseconds each, and a departure that tells whether the device stays. Most tests first make
 * the model predictable with quiet() and then look at the joined bytes; the timing test keeps the
 * default latency and reads the chunk times instead. Each test function, and each data row, builds
 * a model of its own, so no curve, flag or half-received line carries over.
 */
#include "fanemulatormodel.h"
#include "fanprotocol.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

// The emulated firmware's protocol, storage and robustness, without the lab.
class TestFanEmulatorModel : public QObject
{
    Q_OBJECT

private:
    // A model that answers at once, at a fixed duty.
    static void quiet(FanEmulatorModel &model, double duty = 30.0)
    {
        // Latency and erase time are separate settings, and a "W" is charged for both, so both
        // have to be zero for a reply at time 0.
        model.setLatencyMicros(0);
        model.setFlashEraseMicros(0);
        // At the default duty of 30 the factory curve gives r2479, R6000 and t33,11960; these
        // numbers recur in the expected replies below.
        model.setDutyPercent(duty);
    }
    // One call is one read from the wire. bytes() joins the chunks and leaves out their times and
    // the departure, so tests that need those call receive() themselves.
    static QByteArray exchange(FanEmulatorModel &model, const QByteArray &bytes)
    {
        return model.receive(bytes).bytes();
    }
    // A refused record adds nothing to the replies, so the result shows which records were taken:
    // "W\nA\n" means none was, "W\nK00\nA\n" that record 00 was. An empty record is sent as a bare
    // "K".
    static QByteArray writeSession(FanEmulatorModel &model, const QList<QByteArray> &records)
    {
        QByteArray replies = exchange(model, "W\n");
        for (const QByteArray &record : records)
            replies += exchange(model, 'K' + record + '\n');
        return replies + exchange(model, "A\n");
    }

private slots:
    // Qt Test runs this first and then protocol() once for each row. The column names and types
    // must match the QFETCH lines there.
    void protocol_data()
    {
        QTest::addColumn<double>("duty");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");

        const QByteArray ident = "IVorlan2 Fan Emulator fw 3.2Z sn VL2F-000417\n";
        QTest::newRow("identify") << 30.0 << QByteArray("I\n") << ident;
        QTest::newRow("identify, CR before LF") << 30.0 << QByteArray("I\r\n") << ident;
        QTest::newRow("empty lines are skipped") << 30.0 << QByteArray("\n\n\nI\n") << ident;
        // A command without a payload has to match as a whole line; the first letter alone is not
        // enough.
        QTest::newRow("identify with a payload is ignored")
            << 30.0 << QByteArray("Ix\n") << QByteArray();
        // From duty 10 to 50 the first number of "t" climbs from 31 to 35 while the second falls
        // from 12020 to 11900. "R" stays at 6000, as it gives the top speed of the curve and not
        // the current one.
        QTest::newRow("status at a point")
            << 10.0 << QByteArray("t\nR\nr\n") << QByteArray("t31,12020\nR6000\nr1274\n");
        QTest::newRow("status at the last point")
            << 50.0 << QByteArray("t\nR\nr\n") << QByteArray("t35,11900\nR6000\nr6000\n");
        // The first factory record starts at duty 10, so duty 0 still yields its 1274 and not zero
        // or an extrapolated value.
        QTest::newRow("status left of the curve is flat")
            << 0.0 << QByteArray("r\n") << QByteArray("r1274\n");
        QTest::newRow("status right of the curve is flat")
            << 100.0 << QByteArray("r\n") << QByteArray("r6000\n");
        QTest::newRow("read flags") << 30.0 << QByteArray("L\n") << QByteArray("L0\n");
        QTest::newRow("write flags") << 30.0 << QByteArray("L3\nL\n") << QByteArray("L3\nL3\n");
        // Only the two lowest bits are kept: 6 is binary 110, which leaves 10, that is 2. The
        // reply shows the value kept, not the one sent.
        QTest::newRow("undefined flag bits are dropped")
            << 30.0 << QByteArray("L6\n") << QByteArray("L2\n");
        QTest::newRow("flags not decimal") << 30.0 << QByteArray("Lx\n") << QByteArray();
        QTest::newRow("begin records") << 30.0 << QByteArray("W\n") << QByteArray("W\n");
        QTest::newRow("end without begin") << 30.0 << QByteArray("A\n") << QByteArray();
        QTest::newRow("record without begin")
            << 30.0 << QByteArray("K00;10;1.000000;0;0;0\n") << QByteArray();
        // The third field is the speed at the record's own duty, which is why "r" at duty 10 gives
        // 1274 above. The reply is the letter followed by the record's text.
        QTest::newRow("read record 0")
            << 30.0 << QByteArray("k00\n")
            << QByteArray("k00;10;1274.000000;0.000000;21.637389;-3.286537\n");
        // The factory curve has four records, 00 to 03, so 04 is the first index past the end. An
        // index of two characters that finds no record is answered with kxx, even zz, whereas one
        // of a single character gets silence.
        QTest::newRow("read past the end") << 30.0 << QByteArray("k04\n") << QByteArray("kxx\n");
        QTest::newRow("read index out of range")
            << 30.0 << QByteArray("k1a\n") << QByteArray("kxx\n");
        QTest::newRow("read index not hex") << 30.0 << QByteArray("kzz\n") << QByteArray("kxx\n");
        QTest::newRow("read index of one digit") << 30.0 << QByteArray("k0\n") << QByteArray();
        QTest::newRow("factory reset")
            << 30.0 << QByteArray("E") + FanProtocol::kFactoryResetCode + '\n'
            << QByteArray("E") + FanProtocol::kFactoryResetCode + '\n';
        // This holds only while the real code is not 1234; the reset test further down relies in
        // the same way on its not being 0000.
        QTest::newRow("factory reset, wrong code") << 30.0 << QByteArray("E1234\n") << QByteArray();
        // The silence looks the same as for an unknown letter. What sets "D" apart is the
        // departure, which restartIntoBootloaderEndsTheInput checks.
        QTest::newRow("bootloader gives no reply") << 30.0 << QByteArray("D\n") << QByteArray();
        QTest::newRow("unknown letter") << 30.0 << QByteArray("Q\n") << QByteArray();
        QTest::newRow("letters are case-sensitive") << 30.0 << QByteArray("i\n") << QByteArray();
        QTest::newRow("no line feed yet") << 30.0 << QByteArray("I") << QByteArray();
    }
    void protocol()
    {
        QFETCH(double, duty);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        FanEmulatorModel model;
        quiet(model, duty);
        QCOMPARE(exchange(model, input), expected);
    }

    // The model keeps an unfinished line between calls. "R" arrives with the first read but is
    // answered in the second, when its line feed comes, and "r" likewise waits for the third. The
    // command list holds lines without their line feeds, while the byte log keeps the input as it
    // came.
    void commandSplitAcrossReads()
    {
        FanEmulatorModel model;
        quiet(model);
        QCOMPARE(exchange(model, "t\nR"), QByteArray("t33,11960\n"));
        QCOMPARE(exchange(model, "\nr"), QByteArray("R6000\n"));
        QCOMPARE(exchange(model, "\n"), QByteArray("r2479\n"));
        QCOMPARE(model.receivedCommands(), (QList<QByteArray>{"t", "R", "r"}));
        QCOMPARE(model.receivedBytes(), QByteArray("t\nR\nr\n"));
    }

    // An empty version takes the word "fw" out of the reply as well. A plain literal goes into a
    // row as a QString, so the byte column needs its QByteArray spelled out.
    void firmwareVersionInIdentification_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("matched");
        QTest::newRow("1.9Z") << "1.9Z"
                              << QByteArray("IVorlan2 Fan Emulator fw 1.9Z sn VL2F-000417\n")
                              << "1.9Z";
        QTest::newRow("2.0Z") << "2.0Z"
                              << QByteArray("IVorlan2 Fan Emulator fw 2.0Z sn VL2F-000417\n")
                              << "2.0Z";
        QTest::newRow("3.1Z") << "3.1Z"
                              << QByteArray("IVorlan2 Fan Emulator fw 3.1Z sn VL2F-000417\n")
                              << "3.1Z";
        QTest::newRow("none") << "" << QByteArray("IVorlan2 Fan Emulator sn VL2F-000417\n") << "";
        QTest::newRow("2.0 without Z")
            << "2.0" << QByteArray("IVorlan2 Fan Emulator fw 2.0 sn VL2F-000417\n") << "";
    }
    void firmwareVersionInIdentification()
    {
        QFETCH(QString, version);
        QFETCH(QByteArray, reply);
        QFETCH(QString, matched);
        FanEmulatorModel model;
        quiet(model);
        model.setFirmwareVersion(version);
        QCOMPARE(exchange(model, "I\n"), reply);
        // What the host's own check of the version makes of it.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("(\\d)\\.(\\d)Z")).match(QString::fromLatin1(reply));
        // Without a match captured(0) is a null string, which compares equal to the empty one in
        // the row. "2.0" ends up there because the pattern insists on the Z.
        QCOMPARE(match.captured(0), matched);
    }

    void recordsAreStoredAsReceivedAndReadBack()
    {
        FanEmulatorModel model;
        quiet(model, 40.0);
        const QList<QByteArray> records = {"00;20;1000.5;100;0;0", "01;60;5000.000000;0;0;0"};
        QCOMPARE(writeSession(model, records), QByteArray("W\nK00\nK01\nA\n"));

        const QVector<FanRecord> stored = model.storedRecords();
        QCOMPARE(stored.size(), 2);
        // The text is kept beside the parsed numbers: "1000.5" must come back as sent, not as
        // "1000.500000".
        QCOMPARE(stored.at(0).text, records.at(0));
        QCOMPARE(stored.at(0).duty, 20);
        QCOMPARE(stored.at(0).coefficients.c0, 1000.5);
        QCOMPARE(stored.at(0).coefficients.c1, 100.0);
        QCOMPARE(stored.at(1).index, 1);
        QCOMPARE(exchange(model, "k00\nk01\nk02\n"),
                 "k" + records.at(0) + "\nk" + records.at(1) + "\nkxx\n");
        // The speed follows the stored curve: 1000.5 + 100 * (40 - 20).
        QCOMPARE(exchange(model, "r\nR\n"), QByteArray("r3001\nR5000\n"));
    }

    // The erase happens at "W" itself, before any record or "A" arrives. A session broken off at
    // that point leaves no curve, and both speeds read 0 until new records are stored.
    void beginErasesTheStoredCurve()
    {
        FanEmulatorModel model;
        quiet(model);
        QCOMPARE(exchange(model, "W\nk00\n"), QByteArray("W\nkxx\n"));
        QCOMPARE(exchange(model, "r\nR\n"), QByteArray("r0\nR0\n"));
    }

    void invalidRecordsAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("five fields") << QByteArray("00;10;1.0;2.0;3.0");
        QTest::newRow("seven fields") << QByteArray("00;10;1.0;2.0;3.0;4.0;5.0");
        // The two digits are hexadecimal, so 1b asks for index 27.
        QTest::newRow("index beyond the last record") << QByteArray("1b;10;1;0;0;0");
        QTest::newRow("index of one digit") << QByteArray("0;10;1;0;0;0");
        QTest::newRow("duty not a number") << QByteArray("00;ab;1;0;0;0");
        QTest::newRow("duty above 100") << QByteArray("00;101;1;0;0;0");
        QTest::newRow("coefficient not a number") << QByteArray("00;10;1;x;0;0");
        QTest::newRow("empty") << QByteArray();
    }
    // The session still opens and closes normally around the refused record. Storage ends up
    // empty, not with the factory curve, because "W" has already erased that.
    void invalidRecordsAreIgnored()
    {
        QFETCH(QByteArray, record);
        FanEmulatorModel model;
        quiet(model);
        QCOMPARE(writeSession(model, {record}), QByteArray("W\nA\n"));
        QVERIFY(model.storedRecords().isEmpty());
    }

    void factoryResetRestoresTheFactoryCurve()
    {
        FanEmulatorModel model;
        quiet(model);
        const QVector<FanRecord> factory = model.storedRecords();
        QCOMPARE(factory.size(), 4);
        // A one-record curve and flags of 3 both differ from the factory state, so the checks
        // after the reset cannot pass by accident.
        writeSession(model, {"00;5;100;0;0;0"});
        exchange(model, "L3\n");
        QCOMPARE(model.storedRecords().size(), 1);

        QCOMPARE(exchange(model, "E0000\n"), QByteArray());
        QCOMPARE(model.storedRecords().size(), 1);

        const QByteArray reset = QByteArray("E") + FanProtocol::kFactoryResetCode;
        QCOMPARE(exchange(model, reset + '\n'), reset + '\n');
        const QVector<FanRecord> after = model.storedRecords();
        QCOMPARE(after.size(), factory.size());
        // The sizes were compared first, and a failed QCOMPARE leaves the function, so at(i) stays
        // within both lists.
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(after.at(i).text, factory.at(i).text);
        QCOMPARE(model.flags(), 0);
        QCOMPARE(after.constLast().duty, 50);
    }

    void restartIntoBootloaderEndsTheInput()
    {
        FanEmulatorModel model;
        quiet(model);
        // Three commands arrive in one read, but only the first is answered: "D" is silent and the
        // "I" behind it is no longer served. Hence a single line feed in the reply.
        const FanResponse response = model.receive("I\nD\nI\n");
        QCOMPARE(response.bytes().count('\n'), 1);
        QCOMPARE(response.departure, FanResponse::Departure::RestartBootloader);
    }

    void survivesGarbage()
    {
        FanEmulatorModel model;
        quiet(model);
        // The fixed seed gives the same noise in each run, so a failure can be repeated. The upper
        // bound is exclusive: blocks are 1 to 1999 bytes long, and each byte from 0 to 255 can
        // occur, line feeds and zeros included.
        QRandomGenerator random(7);
        for (int round = 0; round < 200; ++round) {
            QByteArray noise(int(random.bounded(1, 2000)), Qt::Uninitialized);
            for (char &c : noise)
                c = char(random.bounded(256));
            // "D" and a reset code may turn up by chance; what counts is no crash.
            model.receive(noise);
        }
        // The leftover of the noise may make a command of its own; the last line is ours.
        QVERIFY(
            exchange(model, "\nI\n").endsWith("IVorlan2 Fan Emulator fw 3.2Z sn VL2F-000417\n"));
    }

    void overlongLinesAreDroppedWhole()
    {
        FanEmulatorModel model;
        quiet(model);
        // With its letter this line is one byte over the limit. If the model cut it short instead
        // of dropping it, the rest could still be taken as a flags command; the L0 that follows
        // shows the flags untouched.
        const QByteArray overlong = 'L' + QByteArray(FanEmulatorModel::kMaxLineLength, '1');
        QCOMPARE(exchange(model, overlong + "\nL\n"), QByteArray("L0\n"));
        // Megabytes without a line feed neither grow the line nor answer.
        for (int i = 0; i < 64; ++i)
            QCOMPARE(exchange(model, QByteArray(65536, 'I')), QByteArray());
        // The line feed ends the flooded line, which is dropped without a reply, and the next
        // command is served normally.
        QCOMPARE(exchange(model, "\nR\n"), QByteArray("R6000\n"));
        // Exactly at the limit this time. It gets no reply either, as "k" takes an index of two
        // characters.
        const QByteArray longest = 'k' + QByteArray(FanEmulatorModel::kMaxLineLength - 1, '0');
        QCOMPARE(exchange(model, longest + "\n"), QByteArray());
        // About 4 MiB came in above (64 times 65536 bytes), yet the log may hold 1 MiB at most.
        QVERIFY(model.receivedBytes().size() <= (1 << 20));
    }

    void repliesWaitForTheUsbRoundTrip()
    {
        FanEmulatorModel model;
        // quiet() is left out on purpose here, as it would set the latency to zero. Nothing waits
        // in real time: the model only states when each chunk is due.
        model.setDutyPercent(30.0);
        model.setFlashEraseMicros(0);
        QSet<qint64> seen;
        for (int i = 0; i < 50; ++i) {
            const FanResponse response = model.receive("I\n");
            QCOMPARE(response.chunks.size(), 1);
            const qint64 at = response.chunks.constFirst().atMicros;
            QVERIFY2(at >= 1350 && at <= 1850, qPrintable(QString::number(at)));
            seen << at;
        }
        // The delay has to vary from reply to reply; a constant one within the range would fail
        // here.
        QVERIFY(seen.size() > 1);

        // A poll's three replies leave in order.
        const FanResponse poll = model.receive("t\nR\nr\n");
        QCOMPARE(poll.chunks.size(), 3);
        QVERIFY(poll.chunks.at(0).atMicros <= poll.chunks.at(1).atMicros);
        QVERIFY(poll.chunks.at(1).atMicros <= poll.chunks.at(2).atMicros);

        model.setFlashEraseMicros(30000);
        // The erase time comes on top of the latency and does not replace it: 30000 + 1350 gives
        // 31350 at the earliest.
        QVERIFY(model.receive("W\n").chunks.constFirst().atMicros >= 30000 + 1350);

        model.setLatencyMicros(0);
        // The erase time is still 30000 here, so a reply at 0 also shows that it is not charged to
        // "I".
        QCOMPARE(model.receive("I\n").chunks.constFirst().atMicros, 0);
    }

    void dutySweepMovesTheSpeed()
    {
        FanEmulatorModel model;
        // From here on the speed has to change with time alone, since no command is sent. Twenty
        // samples at least 10 ms apart must give four or more different speeds; repeats are
        // allowed.
        model.setDutySweep(200);
        QSet<int> speeds;
        for (int i = 0; i < 20; ++i) {
            speeds << model.currentSpeed();
            QTest::qWait(10);
        }
        QVERIFY2(speeds.size() > 3, "the status page would not move");
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFanEmulatorModel)
#include "tst_fanemulatormodel.moc"
