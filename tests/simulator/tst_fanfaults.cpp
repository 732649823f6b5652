/*
 * Damages the model's replies in chosen ways and checks what would reach the host. A fault is
 * built by FanFault::make() or parsed from a text such as "late:I@2*3=1000" (kind, letter,
 * commands to skip, number of commands hit, value), then handed to injectFault() before the
 * commands are sent. receive() applies it and returns the altered bytes, chunk times or departure.
 * The tests cover single replies, timing, which commands a fault picks, several faults at once,
 * and the parser itself.
 */
#include "fanemulatormodel.h"
#include "fanfault.h"

#include <QtTest>

// Each injected fault, as the model hands it to the wire.
class TestFanFaults : public QObject
{
    Q_OBJECT

private:
    // With zero latency a chunk's time is the fault's own delay and nothing else, so the times
    // below can be compared exactly.
    static void quiet(FanEmulatorModel &model)
    {
        model.setLatencyMicros(0);
        model.setFlashEraseMicros(0);
        model.setDutyPercent(30.0);
    }
    // Includes the final line feed, as a whole reply does; record0() below comes without one, so
    // that a row can cut it up and add its own ending.
    static const QByteArray &ident()
    {
        static const QByteArray text = "IVorlan2 Fan Emulator fw 3.2Z sn VL2F-000417\n";
        return text;
    }
    static const QByteArray &record0()
    {
        static const QByteArray text = "k00;10;1274.000000;0.000000;21.637389;-3.286537";
        return text;
    }

private slots:
    void replyFaults_data()
    {
        QTest::addColumn<QString>("faultText");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("no reply") << "noreply:I" << QByteArray("I\n") << QByteArray();
        // Without a value two empty lines come before the reply; the next row asks for three.
        QTest::newRow("extra empty lines")
            << "emptylines:I" << QByteArray("I\n") << "\n\n" + ident();
        QTest::newRow("three empty lines")
            << "emptylines:I=3" << QByteArray("I\n") << "\n\n\n" + ident();
        QTest::newRow("carriage return")
            << "crlf:r" << QByteArray("r\n") << QByteArray("r2479\r\n");
        // The length is given because the text contains a zero byte; without it the QByteArray
        // would end after two bytes. The default garbage closes with a line feed and so stands on
        // a line of its own, while the given "#?" below runs straight into the reply.
        QTest::newRow("garbage") << "garbage:L" << QByteArray("L\n")
                                 << QByteArray("\xa5\x5a\x00\xff~\nL0\n", 9);
        QTest::newRow("given garbage")
            << "garbage:L=#?" << QByteArray("L\n") << QByteArray("#?L0\n");
        QTest::newRow("wrong letter")
            << "letter:t" << QByteArray("t\n") << QByteArray("X33,11960\n");
        QTest::newRow("given wrong letter")
            << "letter:R=r" << QByteArray("R\n") << QByteArray("r6000\n");
        // The last field is missing, which leaves five instead of six. For the end-of-records
        // reply, which has no fields to lose, the fault sends the short record k00;1 instead.
        QTest::newRow("bad record") << "badrecord:k" << QByteArray("k00\n")
                                    << QByteArray("k00;10;1274.000000;0.000000;21.637389\n");
        QTest::newRow("bad end of records")
            << "badrecord:k" << QByteArray("k09\n") << QByteArray("k00;1\n");
        // The index goes up by one while the data stays that of record 0; mid(3) cuts off "k00".
        QTest::newRow("wrong index")
            << "wrongindex:k" << QByteArray("k00\n") << "k01" + record0().mid(3) + '\n';
        // Where kxx would end the list, the host gets a well-formed record with index ff and
        // zeros, and so no sign of the end.
        QTest::newRow("wrong index instead of the end")
            << "wrongindex:k" << QByteArray("k09\n")
            << QByteArray("kff;0;0.000000;0.000000;0.000000;0.000000\n");
        QTest::newRow("record fault leaves other replies alone")
            << "badrecord" << QByteArray("I\n") << ident();
        QTest::newRow("other letter untouched") << "noreply:k" << QByteArray("I\n") << ident();
    }
    void replyFaults()
    {
        QFETCH(QString, faultText);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, expected);
        QString error;
        const FanFault fault = FanFault::parse(faultText, &error);
        // Checked before the fault is used, so a mistyped row fails with the parser's message and
        // not with a puzzling difference in bytes.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        FanEmulatorModel model;
        quiet(model);
        model.injectFault(fault);
        QCOMPARE(model.receive(command).bytes(), expected);
    }

    // A late reply must not be overtaken. "R" has no value given and is held for the default
    // 600000 microseconds; "r" is not late itself but leaves at the same time, while "t", sent
    // before, still leaves at 0.
    void lateReplyHoldsUpWhatFollows()
    {
        FanEmulatorModel model;
        quiet(model);
        model.injectFault(FanFault::make(FanFault::LateReply, 'R'));
        const FanResponse response = model.receive("t\nR\nr\n");
        QCOMPARE(response.chunks.size(), 3);
        QCOMPARE(response.chunks.at(0).atMicros, 0);
        QCOMPARE(response.chunks.at(1).atMicros, 600000);
        QCOMPARE(response.chunks.at(2).atMicros, 600000);
        QCOMPARE(response.bytes(), QByteArray("t33,11960\nR6000\nr2479\n"));
    }

    void splitReplyLeavesInPieces()
    {
        FanEmulatorModel model;
        quiet(model);
        model.injectFault(FanFault::parse(QStringLiteral("split:I=4"), nullptr));
        const FanResponse response = model.receive("I\n");
        QCOMPARE(response.chunks.size(), 4);
        QByteArray joined;
        for (int i = 0; i < 4; ++i) {
            // The pieces are 20 ms apart: 0, 20000, 40000 and 60000 microseconds.
            QCOMPARE(response.chunks.at(i).atMicros, 20000 * i);
            QVERIFY(!response.chunks.at(i).bytes.isEmpty());
            joined += response.chunks.at(i).bytes;
        }
        QCOMPARE(joined, ident());
        // The first piece must be an unfinished line, so that a host reading it has to wait for
        // more.
        QVERIFY(!response.chunks.at(0).bytes.contains('\n'));
    }

    void unplugAtAGivenStep()
    {
        FanEmulatorModel model;
        quiet(model);
        // Skips one "K" and strikes at the next. The "W" does not count towards the skip, as its
        // letter does not match.
        model.injectFault(FanFault::parse(QStringLiteral("unplug:K@1"), nullptr));
        model.receive("W\n");
        const FanResponse first = model.receive("K00;10;1;0;0;0\n");
        QCOMPARE(first.bytes(), QByteArray("K00\n"));
        QCOMPARE(first.departure, FanResponse::Departure::Stays);
        // The "A" behind the fatal record is not answered either: once unplugged, the model serves
        // nothing more from that read.
        const FanResponse second = model.receive("K01;20;2;0;0;0\nA\n");
        QCOMPARE(second.bytes(), QByteArray());
        QCOMPARE(second.departure, FanResponse::Departure::Unplugged);
        // The record that was cut off never reached the storage.
        QCOMPARE(model.storedRecords().size(), 1);
    }

    // The number after @ is how many matching commands pass first, the one after * how many are
    // then hit, one if left out. So @1*2 lets the first through, loses the second and third, and
    // is then used up: +--++.
    void selection_data()
    {
        QTest::addColumn<QString>("faultText");
        QTest::addColumn<QByteArray>("expected"); // one character per "k" sent: + answered, - lost

        QTest::newRow("first only") << "noreply:k" << QByteArray("-++++");
        QTest::newRow("third only") << "noreply:k@2" << QByteArray("++-++");
        QTest::newRow("second and third") << "noreply:k@1*2" << QByteArray("+--++");
        QTest::newRow("all from the fourth") << "noreply:k@3*all" << QByteArray("+++--");
        QTest::newRow("step counting, any letter") << "noreply@1" << QByteArray("+-+++");
        QTest::newRow("another letter") << "noreply:K" << QByteArray("+++++");
    }
    void selection()
    {
        QFETCH(QString, faultText);
        QFETCH(QByteArray, expected);
        FanEmulatorModel model;
        quiet(model);
        model.injectFault(FanFault::parse(faultText, nullptr));
        QByteArray seen;
        // Record 00 exists in the factory curve, so an empty reply can only come from the fault.
        for (int i = 0; i < expected.size(); ++i)
            seen += model.receive("k00\n").bytes().isEmpty() ? '-' : '+';
        QCOMPARE(seen, expected);
    }

    // The command is carried out before its reply is lost, so the host cannot tell from the
    // silence whether the flags changed. An unplug differs: there the record is not stored. The
    // fault was good for one command and is gone from the pending list afterwards.
    void lostReplyKeepsTheEffect()
    {
        FanEmulatorModel model;
        quiet(model);
        model.injectFault(FanFault::make(FanFault::NoReply, 'L'));
        QCOMPARE(model.receive("L3\n").bytes(), QByteArray());
        QCOMPARE(model.flags(), 3);
        QVERIFY(model.pendingFaults().isEmpty());
    }

    // Two faults with the same letter both act on one command. The carriage return is part of the
    // joined pieces, and without a value a split makes three of them.
    void faultsCombine()
    {
        FanEmulatorModel model;
        quiet(model);
        model.injectFault(FanFault::make(FanFault::CarriageReturn, 'I'));
        model.injectFault(FanFault::make(FanFault::SplitReply, 'I'));
        const FanResponse response = model.receive("I\n");
        QCOMPARE(response.chunks.size(), 3);
        QCOMPARE(response.bytes(), ident().left(ident().size() - 1) + "\r\n");
    }

    // A '\0' as the command stands for any letter and a count of -1 for no limit. In the invalid
    // rows the last four columns are mere fillers, as parse() returns before it compares them.
    void parse_data()
    {
        QTest::addColumn<QString>("faultText");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("kind");
        QTest::addColumn<char>("command");
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("count");

        QTest::newRow("bare") << "crlf" << true << int(FanFault::CarriageReturn) << '\0' << 0 << 1;
        QTest::newRow("all parts")
            << "late:I@2*3=1000" << true << int(FanFault::LateReply) << 'I' << 2 << 3;
        QTest::newRow("every") << "split:t*all" << true << int(FanFault::SplitReply) << 't' << 0
                               << -1;
        QTest::newRow("unknown kind") << "explode:I" << false << 0 << '\0' << 0 << 0;
        QTest::newRow("letter too long") << "noreply:IK" << false << 0 << '\0' << 0 << 0;
        QTest::newRow("negative skip") << "noreply@-1" << false << 0 << '\0' << 0 << 0;
        QTest::newRow("value on a fault without one") << "crlf=3" << false << 0 << '\0' << 0 << 0;
        QTest::newRow("split into no pieces") << "split=0" << false << 0 << '\0' << 0 << 0;
        QTest::newRow("late by text") << "late=soon" << false << 0 << '\0' << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << '\0' << 0 << 0;
    }
    void parse()
    {
        QFETCH(QString, faultText);
        QFETCH(bool, valid);
        QString error;
        const FanFault fault = FanFault::parse(faultText, &error);
        // The error text is the sign of failure: it stays empty exactly when the fault text is
        // valid.
        QCOMPARE(error.isEmpty(), valid);
        if (!valid)
            return;
        // QTEST fetches the named column itself and needs the same type on both sides, hence the
        // cast of the enum to int.
        QTEST(int(fault.kind), "kind");
        QTEST(fault.command, "command");
        QTEST(fault.skip, "skip");
        QTEST(fault.count, "count");
    }
};

// This file has a main() of its own as well, so it must be built as a separate program from the
// other tests.
QTEST_GUILESS_MAIN(TestFanFaults)
#include "tst_fanfaults.moc"
