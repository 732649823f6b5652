/*
 * Feeds tables of byte strings straight to the command builders and reply parsers of FanProtocol,
 * with no port, link or event loop. Command rows hold the exact bytes expected. The record,
 * identification and status parsers get the payload, the text after the reply's first letter,
 * while replyKind() and isFactoryResetConfirmation() get the line with its letter. Many rows are
 * malformed on purpose and fix where a parser must refuse instead of making the best of its input.
 * The tests share no state, so they can run in any order.
 */
#include "fanprotocol.h"

#include <QtTest>

using namespace FanProtocol;

// addColumn() and QFETCH pass values through QVariant, which needs these types registered. The
// macro has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(SplineCoefficients)
Q_DECLARE_METATYPE(RecordReply::Kind)
Q_DECLARE_METATYPE(ReplyKind)

namespace {
// Lets a table row give the four coefficients in one expression, in the order in which they go on
// the wire.
SplineCoefficients coefficients(double c0, double c1, double c2, double c3)
{
    SplineCoefficients c;
    c.c0 = c0;
    c.c1 = c1;
    c.c2 = c2;
    c.c3 = c3;
    return c;
}
} // namespace

// The host's side of the fan protocol: the commands it builds and what it
// makes of each reply, byte for byte.
class TestFanProtocol : public QObject
{
    Q_OBJECT

private slots:
    void recordCommands_data();
    void recordCommands();
    void otherCommands();
    void commandsAndTheirReplies_data();
    void commandsAndTheirReplies();
    void replyKinds_data();
    void replyKinds();
    void recordReplies_data();
    void recordReplies();
    void identification_data();
    void identification();
    void statusReplies_data();
    void statusReplies();
    void factoryResetConfirmation_data();
    void factoryResetConfirmation();
};

// A record command is K, the index as two hex digits, the duty in decimal and the four
// coefficients with six decimals each, separated by semicolons.
void TestFanProtocol::recordCommands_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("duty");
    QTest::addColumn<SplineCoefficients>("c");
    QTest::addColumn<QByteArray>("command");

    QTest::newRow("first record") << 0 << 0 << coefficients(0, 0, 0.9, -0.006)
                                  << QByteArray("K00;0;0.000000;0.000000;0.900000;-0.006000");
    // Index 10 becomes 0a, and 0.0123457 rounds up to 0.012346.
    QTest::newRow("index 10 in lower-case hex")
        << 10 << 55 << coefficients(2600, 45.5, -1.25, 0.0123457)
        << QByteArray("K0a;55;2600.000000;45.500000;-1.250000;0.012346");
    // 26 is 1a in hex (16 + 10), the highest index that recordReplies_data() accepts as well.
    QTest::newRow("last index of the protocol")
        << 26 << 100 << coefficients(100000, 0, -3.75, 0)
        << QByteArray("K1a;100;100000.000000;0.000000;-3.750000;0.000000");
    // Values are rounded, not cut off: 0.0000007 becomes 0.000001, and 99.9999996 carries all the
    // way to 100.000000.
    QTest::newRow("rounded to six decimals")
        << 1 << 1 << coefficients(0.0000007, -0.0000016, 12345.6789996, 99.9999996)
        << QByteArray("K01;1;0.000001;-0.000002;12345.679000;100.000000");
    // A negative residue keeps its sign; zero itself has none.
    QTest::newRow("tiny residues") << 2 << 50 << coefficients(1500, 30, -1e-9, 3e-12)
                                   << QByteArray("K02;50;1500.000000;30.000000;-0.000000;0.000000");
    // The second coefficient is a negative zero and must come out without a sign, while the last,
    // -4e-7, rounds to zero but keeps its minus.
    QTest::newRow("zero") << 3 << 60 << coefficients(0.0, -0.0, 0.0, -4e-7)
                          << QByteArray("K03;60;0.000000;0.000000;0.000000;-0.000000");
}

void TestFanProtocol::recordCommands()
{
    QFETCH(int, index);
    QFETCH(int, duty);
    QFETCH(SplineCoefficients, c);
    QFETCH(QByteArray, command);

    QCOMPARE(writeRecordCommand(index, duty, c), command);
    // The read command reuses the two index digits of the write command: "K0a;55;..." gives "k0a".
    // Both directions must therefore format the index alike.
    QCOMPARE(readRecordCommand(index), 'k' + command.mid(1, 2));
}

void TestFanProtocol::otherCommands()
{
    QCOMPARE(writeFlagsCommand(0), QByteArray("L0"));
    QCOMPARE(writeFlagsCommand(3), QByteArray("L3"));
    // The reset command carries a code, and the fan confirms by sending the same line back; see
    // factoryResetConfirmation().
    QCOMPARE(factoryResetCommand(), QByteArray("E7305"));
}

void TestFanProtocol::commandsAndTheirReplies_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ReplyKind>("reply");
    QTest::newRow("identify") << identifyCommand() << QByteArray("I") << ReplyKind::Identification;
    // One write, three command lines; the board status answers first.
    QTest::newRow("status poll") << statusPollCommand() << QByteArray("t\nR\nr")
                                 << ReplyKind::BoardStatus;
    // No reply kind belongs to the bootloader command, so it maps to Other, as a line starting
    // with D does in replyKinds_data().
    QTest::newRow("bootloader") << bootloaderCommand() << QByteArray("D") << ReplyKind::Other;
    QTest::newRow("read flags") << readFlagsCommand() << QByteArray("L") << ReplyKind::Flags;
    // Reading and writing the flags are both answered by an L line, so the reply kind alone does
    // not tell which of the two was sent.
    QTest::newRow("write flags") << writeFlagsCommand(2) << QByteArray("L2") << ReplyKind::Flags;
    QTest::newRow("begin records")
        << beginRecordsCommand() << QByteArray("W") << ReplyKind::RecordsBegun;
    QTest::newRow("write record") << writeRecordCommand(0, 0, coefficients(0, 0, 0, 0))
                                  << QByteArray("K00;0;0.000000;0.000000;0.000000;0.000000")
                                  << ReplyKind::RecordWritten;
    QTest::newRow("end records") << endRecordsCommand() << QByteArray("A")
                                 << ReplyKind::RecordsEnded;
    // Lower-case k reads a record and upper-case K writes one, and their replies are different
    // kinds.
    QTest::newRow("read record") << readRecordCommand(26) << QByteArray("k1a") << ReplyKind::Record;
    QTest::newRow("factory reset")
        << factoryResetCommand() << QByteArray("E7305") << ReplyKind::FactoryReset;
}

// The bytes every command puts on the wire, and the reply the link then
// waits for: a reply of another kind must not move a transfer on.
void TestFanProtocol::commandsAndTheirReplies()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, bytes);
    QFETCH(ReplyKind, reply);
    QCOMPARE(command, bytes);
    // The expected reply is worked out from the command bytes alone. For the three-line status
    // poll, that is the reply to its first line, t.
    QCOMPARE(expectedReply(command), reply);
}

// The first byte decides the kind, and the rest of the line is left to the parser for that kind.
void TestFanProtocol::replyKinds_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<ReplyKind>("kind");
    QTest::newRow("identification") << QByteArray("IVorlan2 3.2Z") << ReplyKind::Identification;
    QTest::newRow("board status") << QByteArray("t31,5012") << ReplyKind::BoardStatus;
    QTest::newRow("max speed") << QByteArray("R6000") << ReplyKind::MaxSpeed;
    QTest::newRow("current speed") << QByteArray("r1200") << ReplyKind::CurrentSpeed;
    QTest::newRow("flags") << QByteArray("L1") << ReplyKind::Flags;
    QTest::newRow("records begun") << QByteArray("W") << ReplyKind::RecordsBegun;
    QTest::newRow("record written") << QByteArray("K") << ReplyKind::RecordWritten;
    QTest::newRow("records ended") << QByteArray("A") << ReplyKind::RecordsEnded;
    QTest::newRow("record") << QByteArray("k00;0;0;0;0;0") << ReplyKind::Record;
    QTest::newRow("factory reset") << QByteArray("E7305") << ReplyKind::FactoryReset;
    // The case of the letter tells the kind apart.
    QTest::newRow("lower-case a") << QByteArray("a") << ReplyKind::Other;
    QTest::newRow("bootloader letter") << QByteArray("D") << ReplyKind::Other;
    // An empty line has no first byte to look at and must come out as Other.
    QTest::newRow("empty") << QByteArray() << ReplyKind::Other;
    // The explicit length of 2 keeps the bytes after the NUL. Without it the array would end at
    // the NUL and repeat the empty row.
    QTest::newRow("NUL") << QByteArray("\0I", 2) << ReplyKind::Other;
    // 0xc9 is the letter I (0x49) with the top bit set, so a comparison on seven bits would take
    // this line for an identification.
    QTest::newRow("high byte") << QByteArray("\xc9") << ReplyKind::Other;
}

void TestFanProtocol::replyKinds()
{
    QFETCH(QByteArray, line);
    QFETCH(ReplyKind, kind);
    QCOMPARE(replyKind(line), kind);
}

// A record needs exactly six fields once empty ones are dropped: a two-digit hex index, a duty of
// 0 to 100, the speed and three more coefficients. A reply that is not a record leaves index -1
// and a default point.
void TestFanProtocol::recordReplies_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<RecordReply::Kind>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<CurvePoint>("point");

    const RecordReply::Kind record = RecordReply::Record;
    const RecordReply::Kind end = RecordReply::End;
    const RecordReply::Kind invalid = RecordReply::Invalid;
    QTest::newRow("record") << QByteArray("03;25;1720.000000;12.5;-0.25;0.001") << record << 3
                            << CurvePoint{25, 1720};
    // The speed is cut to whole units, not rounded: 1274.999999 gives 1274.
    QTest::newRow("speed rounded down")
        << QByteArray("00;10;1274.999999;0;0;0") << record << 0 << CurvePoint{10, 1274};
    // Commands are written with lower-case digits, but a reply may use either case.
    QTest::newRow("upper-case index")
        << QByteArray("0A;60;3000;0;0;0") << record << 10 << CurvePoint{60, 3000};
    // Dropping the empty parts leaves 01, 20, 900, 0, 0 and 0, which is again six fields.
    QTest::newRow("empty fields dropped")
        << QByteArray(";01;;20;900;0;0;0;") << record << 1 << CurvePoint{20, 900};
    // One CR at the very end belongs to the line ending and is ignored; the next row shows that a
    // CR within a field spoils the record.
    QTest::newRow("CR before the line feed")
        << QByteArray("02;20;1500.000000;0;0;0\r") << record << 2 << CurvePoint{20, 1500};
    QTest::newRow("CR inside") << QByteArray("02;20;1500.000000\r;0;0;0") << invalid << -1
                               << CurvePoint();
    // The fan answers xx where it has no more records. A payload shorter than two bytes counts as
    // the end as well, not as an error.
    QTest::newRow("xx") << QByteArray("xx") << end << -1 << CurvePoint();
    QTest::newRow("xx and more") << QByteArray("xx;0;0") << end << -1 << CurvePoint();
    QTest::newRow("nothing") << QByteArray() << end << -1 << CurvePoint();
    QTest::newRow("one byte") << QByteArray("x") << end << -1 << CurvePoint();
    QTest::newRow("5 fields") << QByteArray("00;10;1274;0;0") << invalid << -1 << CurvePoint();
    QTest::newRow("7 fields") << QByteArray("00;10;1274;0;0;0;0") << invalid << -1 << CurvePoint();
    QTest::newRow("index not hexadecimal")
        << QByteArray("zz;10;1274;0;0;0") << invalid << -1 << CurvePoint();
    // The limit applies to the whole part: 100000.999999 is cut to 100000 and passes, while
    // 100001.000000 further down does not.
    QTest::newRow("last index") << QByteArray("1a;100;100000.999999;0;0;0") << record << 26
                                << CurvePoint{100, 100000};
    // 1b is 27, one past the last index.
    QTest::newRow("index past the last record")
        << QByteArray("1b;100;5000;0;0;0") << invalid << -1 << CurvePoint();
    // The value would be 1, but the index must be exactly two digits long.
    QTest::newRow("three index digits")
        << QByteArray("001;10;1274;0;0;0") << invalid << -1 << CurvePoint();
    QTest::newRow("index with 0x")
        << QByteArray("0x1;10;1274;0;0;0") << invalid << -1 << CurvePoint();
    QTest::newRow("duty 5x") << QByteArray("00;5x;1274;0;0;0") << invalid << -1 << CurvePoint();
    // 0x32 would be 50 and in range, so the prefix itself has to be refused; the duty is plain
    // decimal digits.
    QTest::newRow("duty in hex") << QByteArray("00;0x32;1274;0;0;0") << invalid << -1
                                 << CurvePoint();
    QTest::newRow("duty over 100")
        << QByteArray("00;101;1274;0;0;0") << invalid << -1 << CurvePoint();
    QTest::newRow("duty with sign")
        << QByteArray("00;+5;1274;0;0;0") << invalid << -1 << CurvePoint();
    QTest::newRow("speed garbage")
        << QByteArray("00;10;garbage;0;0;0") << invalid << -1 << CurvePoint();
    QTest::newRow("speed over 100000")
        << QByteArray("00;10;100001.000000;0;0;0") << invalid << -1 << CurvePoint();
    // Cutting -0.5 to a whole number would give a harmless 0, so the sign must be refused before
    // the conversion.
    QTest::newRow("negative speed")
        << QByteArray("00;10;-0.5;0;0;0") << invalid << -1 << CurvePoint();
    // Too large for an integer type, so the range has to be checked before the value is converted
    // to one.
    QTest::newRow("speed beyond any integer")
        << QByteArray("00;10;99999999999999999999.0;0;0;0") << invalid << -1 << CurvePoint();
    // General text-to-double conversions accept inf, nan and exponents, so these three rows demand
    // a stricter check of the digits. 1e3 would otherwise pass as a speed of 1000.
    QTest::newRow("speed inf") << QByteArray("00;10;inf;0;0;0") << invalid << -1 << CurvePoint();
    QTest::newRow("speed nan") << QByteArray("00;10;nan;0;0;0") << invalid << -1 << CurvePoint();
    QTest::newRow("speed with exponent")
        << QByteArray("00;10;1e3;0;0;0") << invalid << -1 << CurvePoint();
    // The last three coefficients do not reach the point, but a bad one still makes the whole
    // record invalid.
    QTest::newRow("coefficient garbage")
        << QByteArray("00;10;1274;0;x;0") << invalid << -1 << CurvePoint();
    QTest::newRow("coefficient without digits after the point")
        << QByteArray("00;10;1274;0;1.;0") << invalid << -1 << CurvePoint();
    QTest::newRow("coefficient with blanks")
        << QByteArray("00;10;1274; 1;0;0") << invalid << -1 << CurvePoint();
    // Unlike the speed, the other coefficients may be negative, and the decimal point is optional,
    // as in -3.
    QTest::newRow("negative coefficients")
        << QByteArray("00;10;1274;-0.000000;-12.5;-3") << record << 0 << CurvePoint{10, 1274};
}

void TestFanProtocol::recordReplies()
{
    QFETCH(QByteArray, payload);
    QFETCH(RecordReply::Kind, kind);
    QFETCH(int, index);
    QFETCH(CurvePoint, point);

    const RecordReply reply = parseRecordReply(payload);
    QCOMPARE(reply.kind, kind);
    // Checked for every kind, so the rows also fix what a caller finds in the index and the point
    // of a reply that is not a record.
    QCOMPARE(reply.index, index);
    QCOMPARE(reply.point, point);
}

// A version is digits, a dot, digits and a capital Z, found anywhere in the text. Without one, the
// version text is empty and the version null, but the identification text is still kept.
void TestFanProtocol::identification_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("versionText");
    QTest::addColumn<QVersionNumber>("version");

    QTest::newRow("lab fan") << QByteArray("Vorlan2 Fan Emulator fw 3.2Z sn VL2F-000417") << "3.2Z"
                             << QVersionNumber(3, 2);
    QTest::newRow("first match counts")
        << QByteArray("1.9Z, then 3.2Z") << "1.9Z" << QVersionNumber(1, 9);
    QTest::newRow("two-digit major") << QByteArray("fw 10.0Z") << "10.0Z" << QVersionNumber(10, 0);
    // The minor part is the number ten, so 1.10 is later than 1.9.
    QTest::newRow("two-digit minor") << QByteArray("fw 1.10Z") << "1.10Z" << QVersionNumber(1, 10);
    // The match must take the whole major number. Starting at its second digit would turn 13.1
    // into 3.1.
    QTest::newRow("13.1 is not 3.1")
        << QByteArray("fw 13.1Z sn 1") << "13.1Z" << QVersionNumber(13, 1);
    // Nine digits is the longest part accepted; any such number fits a 32-bit int.
    QTest::newRow("nine digits") << QByteArray("fw 123456789.987654321Z") << "123456789.987654321Z"
                                 << QVersionNumber(123456789, 987654321);
    // Ten digits could overflow an int. The search must not settle for the last nine digits
    // either, which would give 234567890.0.
    QTest::newRow("ten digits: no version")
        << QByteArray("fw 1234567890.0Z") << "" << QVersionNumber();
    QTest::newRow("no Z") << QByteArray("fw 2.0") << "" << QVersionNumber();
    QTest::newRow("lower-case z") << QByteArray("fw 2.0z") << "" << QVersionNumber();
    QTest::newRow("no version") << QByteArray("Vorlan2 Fan Emulator") << "" << QVersionNumber();
    QTest::newRow("empty") << QByteArray() << "" << QVersionNumber();
    // The length of 9 takes in the NUL in the middle and the one that ends the literal. The
    // version after the first NUL must still be found.
    QTest::newRow("NUL inside") << QByteArray("fw\0 3.2Z", 9) << "3.2Z" << QVersionNumber(3, 2);
}

void TestFanProtocol::identification()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, versionText);
    QFETCH(QVersionNumber, version);

    const Identification id = parseIdentification(payload);
    // The size is passed along because fromLatin1() with a pointer alone would stop at the first
    // NUL.
    QCOMPARE(id.text, QString::fromLatin1(payload.constData(), payload.size()));
    QCOMPARE(id.versionText, versionText);
    QCOMPARE(id.version, version);
}

// Every payload goes to all three status parsers. The numberOk column serves both the speed and
// the flags, which accept the same texts and differ only in the value they return.
void TestFanProtocol::statusReplies_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("boardOk");
    QTest::addColumn<quint32>("degrees");
    QTest::addColumn<quint32>("millivolts");
    QTest::addColumn<bool>("numberOk");
    QTest::addColumn<quint32>("speed");
    QTest::addColumn<quint32>("flags");

    QTest::newRow("board reading")
        << QByteArray("25,12000") << true << 25u << 12000u << false << 0u << 0u;
    QTest::newRow("empty parts dropped")
        << QByteArray(",7,,5000,") << true << 7u << 5000u << false << 0u << 0u;
    // A single number is no board reading, which needs exactly two parts, but it is a valid speed
    // and a valid flags value.
    QTest::newRow("one part") << QByteArray("25") << false << 0u << 0u << true << 25u << 25u;
    QTest::newRow("three parts") << QByteArray("25,12000,1") << false << 0u << 0u << false << 0u
                                 << 0u;
    // The flags keep the low byte only: 4500 = 17 * 256 + 148, so the same text gives a speed of
    // 4500 and flags of 148.
    QTest::newRow("speed") << QByteArray("4500") << false << 0u << 0u << true << 4500u << 148u;
    QTest::newRow("largest speed")
        << QByteArray("4294967295") << false << 0u << 0u << true << 4294967295u << 255u;
    // One more than 32 bits can hold is refused, not wrapped round to 0.
    QTest::newRow("beyond 32 bits")
        << QByteArray("4294967296") << false << 0u << 0u << false << 0u << 0u;
    QTest::newRow("flags") << QByteArray("3") << false << 0u << 0u << true << 3u << 3u;
    QTest::newRow("flags: low byte only")
        << QByteArray("258") << false << 0u << 0u << true << 258u << 2u;
    QTest::newRow("not a number") << QByteArray("fast") << false << 0u << 0u << false << 0u << 0u;
    QTest::newRow("CR before the line feed")
        << QByteArray("4500\r") << false << 0u << 0u << true << 4500u << 148u;
    QTest::newRow("board reading, CR")
        << QByteArray("25,12000\r") << true << 25u << 12000u << false << 0u << 0u;
    // Blanks, signs and trailing letters are refused, so only plain digits count as a number,
    // apart from a CR at the end.
    QTest::newRow("leading blank") << QByteArray(" 25") << false << 0u << 0u << false << 0u << 0u;
    QTest::newRow("sign") << QByteArray("+25") << false << 0u << 0u << false << 0u << 0u;
    QTest::newRow("trailing letters")
        << QByteArray("25rpm") << false << 0u << 0u << false << 0u << 0u;
    QTest::newRow("board reading, not numbers")
        << QByteArray("25,12V") << false << 0u << 0u << false << 0u << 0u;
}

void TestFanProtocol::statusReplies()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, boardOk);
    QFETCH(quint32, degrees);
    QFETCH(quint32, millivolts);
    QFETCH(bool, numberOk);
    QFETCH(quint32, speed);
    QFETCH(quint32, flags);

    const BoardStatus board = parseBoardStatus(payload);
    QCOMPARE(board.ok, boardOk);
    // The values are compared only when parsing succeeded, so the zeros in the failing rows are
    // placeholders and promise nothing about a refused reply.
    if (boardOk) {
        QCOMPARE(board.degrees, degrees);
        QCOMPARE(board.millivolts, millivolts);
    }
    const Number rpm = parseSpeed(payload);
    QCOMPARE(rpm.ok, numberOk);
    const Number flagBits = parseFlags(payload);
    QCOMPARE(flagBits.ok, numberOk);
    if (numberOk) {
        QCOMPARE(rpm.value, speed);
        QCOMPARE(flagBits.value, flags);
    }
}

void TestFanProtocol::factoryResetConfirmation_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("the code") << QByteArray("E7305") << true;
    // The whole line must match the reset command byte for byte. Even a CR at the end, which the
    // record and status parsers ignore, makes it unconfirmed.
    QTest::newRow("CR after the code") << QByteArray("E7305\r") << false;
    QTest::newRow("another code") << QByteArray("E7306") << false;
    QTest::newRow("letter alone") << QByteArray("E") << false;
}

void TestFanProtocol::factoryResetConfirmation()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, confirmed);
    QCOMPARE(isFactoryResetConfirmation(line), confirmed);
}

QTEST_GUILESS_MAIN(TestFanProtocol)
#include "tst_fanprotocol.moc"
