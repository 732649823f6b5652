#pragma once

#include "curvetypes.h"

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <QVersionNumber>

// The fan emulator's serial protocol as the host speaks it: the facts the host
// and the device (and the device lab that stands in for it) must agree on, the
// commands the host builds and the replies it takes apart. The window and the
// tests both go through here, so a record is formatted and read in one place.
namespace FanProtocol {
// Four ASCII digits the firmware expects after "E" before it erases its
// configuration; anything else is not a factory reset.
constexpr const char kFactoryResetCode[] = "7305";
// Records are numbered with two hexadecimal digits on the wire, 00 to 1a.
constexpr int kMaxRecords = 27;
// The device flags ("L"), one bit each.
enum class Flag
{
    ReversePolarity = 0x1,
    ManualOverride = 0x2,
};
Q_DECLARE_FLAGS(Flags, Flag)
constexpr int kMaxFlags = int(Flag::ReversePolarity) | int(Flag::ManualOverride);

// ------------------------------------------------------------- host to device
// Each command goes out as one write with a line feed after it.

// "I": asks for the identification.
QByteArray identifyCommand();
// "t", "R" and "r" in one write, three command lines: board status, maximum
// speed, current speed.
QByteArray statusPollCommand();
// "D": the device restarts into its bootloader; nothing answers.
QByteArray bootloaderCommand();
// "L": asks for the flags, which start a curve read.
QByteArray readFlagsCommand();
// "W": the device erases its records; sent after the "L" reply of a write.
QByteArray beginRecordsCommand();
// "A": after the last record of a write.
QByteArray endRecordsCommand();

// A record index as the wire carries it: two lower-case hexadecimal digits.
QByteArray recordIndex(int index);
// One coefficient of a record: fixed-point with six decimals, "." as the
// decimal point, a minus sign when negative (also when it rounds to zero).
QByteArray formatCoefficient(double value);
// "L<flags>": bit 0 reverse polarity, bit 1 manual override.
QByteArray writeFlagsCommand(int flags);
// "k<ii>": asks for the stored record ii.
QByteArray readRecordCommand(int index);
// "K<ii>;<duty>;<c0>;<c1>;<c2>;<c3>": one record of a curve write.
QByteArray writeRecordCommand(int index, int duty, const SplineCoefficients &c);
// "E" and the factory-reset code.
QByteArray factoryResetCommand();

// ------------------------------------------------------------- device to host
// Each parser takes the reply's payload, the line without its letter.

// What a line from the device is, by its first letter; the device answers
// each command with a line that starts with the command's letter.
enum class ReplyKind : char
{
    Other = 0, // no letter the host knows: ignored
    Identification = 'I',
    BoardStatus = 't',
    MaxSpeed = 'R',
    CurrentSpeed = 'r',
    Flags = 'L',
    RecordsBegun = 'W',
    RecordWritten = 'K',
    RecordsEnded = 'A',
    Record = 'k',
    FactoryReset = 'E',
};
ReplyKind replyKind(const QByteArray &line);
// The kind of reply that answers a command: its first command line's letter.
ReplyKind expectedReply(const QByteArray &command);

// A "k" reply: one stored record, the end of the stored curve, or neither.
// A record is six fields separated by ";" (empty ones dropped): an index of
// one or two hexadecimal digits below kMaxRecords, a duty of 0 to 100 and four
// plain decimal coefficients, the first of which rounds down to a speed of 0
// to 100000. Anything else is Invalid.
struct RecordReply
{
    enum Kind
    {
        Record,
        End,
        Invalid,
    };
    Kind kind = Invalid;
    int index = -1;
    // The point the record starts at: its duty and its constant term, rounded down.
    CurvePoint point;
    SplineCoefficients coefficients;
};
RecordReply parseRecordReply(const QByteArray &payload);

// An "I" reply: the identification as text and the firmware version found in
// it, the first "<major>.<minor>Z" with whole numbers of up to nine digits.
struct Identification
{
    QString text;        // the payload as Latin-1
    QString versionText; // the matched version, e.g. "3.2Z"; empty when there is none
    QVersionNumber version;
};
Identification parseIdentification(const QByteArray &payload);

// An "R" or "r" reply (rpm), or the flags of an "L" reply: decimal digits
// only, within 32 bits.
struct Number
{
    bool ok = false;
    quint32 value = 0;
};
Number parseSpeed(const QByteArray &payload);
// Only the low byte of the number counts.
Number parseFlags(const QByteArray &payload);

// A "t" reply: board temperature and supply voltage, two such numbers
// separated by "," (empty parts dropped).
struct BoardStatus
{
    bool ok = false;
    quint32 degrees = 0;
    quint32 millivolts = 0;
};
BoardStatus parseBoardStatus(const QByteArray &payload);

// True for the whole line that confirms a factory reset, letter included.
bool isFactoryResetConfirmation(const QByteArray &line);
} // namespace FanProtocol

Q_DECLARE_OPERATORS_FOR_FLAGS(FanProtocol::Flags)
