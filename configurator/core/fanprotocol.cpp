#include "fanprotocol.h"

#include <QList>
#include <QRegularExpression>

#include <cmath>

namespace FanProtocol {

namespace {
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One or two hexadecimal digits, either case, for an index below kMaxRecords;
// -1 otherwise.
int parseHexIndex(const QByteArray &field)
{
    if (field.isEmpty() || field.size() > 2)
        return -1;
    int value = 0;
    for (char c : field) {
        int digit = 0;
        if (isDigit(c))
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
    }
    return value < kMaxRecords ? value : -1;
}

// Decimal digits only, no sign or blank, within 32 bits.
bool parseUnsigned(const QByteArray &field, quint32 *value)
{
    if (field.isEmpty() || field.size() > 10)
        return false;
    quint64 v = 0;
    for (char c : field) {
        if (!isDigit(c))
            return false;
        v = v * 10 + quint64(c - '0');
    }
    if (v > 0xFFFFFFFFu)
        return false;
    *value = quint32(v);
    return true;
}

// A CR before the line feed (some serial bridges add one) is not part of
// the reply's last field.
QByteArray withoutCarriageReturn(const QByteArray &payload)
{
    return payload.endsWith('\r') ? payload.left(payload.size() - 1) : payload;
}

// A duty of 0 to 100 in decimal digits; -1 otherwise.
int parseDuty(const QByteArray &field)
{
    if (field.isEmpty() || field.size() > 3)
        return -1;
    int value = 0;
    for (char c : field) {
        if (!isDigit(c))
            return -1;
        value = value * 10 + (c - '0');
    }
    return value <= CurvePoint::kMaxDuty ? value : -1;
}

// A plain decimal number as the records carry it: an optional minus sign,
// digits, and a decimal point with digits after it. No exponent, no "inf" or
// "nan", no hexadecimal; short enough to be finite and exact to the micro.
bool parseDecimal(const QByteArray &field, double *value)
{
    constexpr int kMaxDigits = 24;
    int i = field.startsWith('-') ? 1 : 0;
    const int integerStart = i;
    while (i < field.size() && isDigit(field.at(i)))
        ++i;
    if (i == integerStart)
        return false;
    if (i < field.size() && field.at(i) == '.') {
        const int fractionStart = ++i;
        while (i < field.size() && isDigit(field.at(i)))
            ++i;
        if (i == fractionStart)
            return false;
    }
    if (i != field.size() || field.size() > kMaxDigits + 2)
        return false;
    bool ok = false;
    *value = field.toDouble(&ok);
    return ok;
}
} // namespace

QByteArray recordIndex(int index)
{
    return QByteArray::number(index, 16).rightJustified(2, '0');
}

QByteArray formatCoefficient(double value)
{
    // A negative value keeps its sign even when it rounds to zero
    // ("-0.000000"): the record is what fixed-point formatting gives.
    return QByteArray::number(value, 'f', 6);
}

QByteArray identifyCommand()
{
    return QByteArrayLiteral("I");
}

QByteArray statusPollCommand()
{
    return QByteArrayLiteral("t\nR\nr");
}

QByteArray bootloaderCommand()
{
    return QByteArrayLiteral("D");
}

QByteArray readFlagsCommand()
{
    return QByteArrayLiteral("L");
}

QByteArray beginRecordsCommand()
{
    return QByteArrayLiteral("W");
}

QByteArray endRecordsCommand()
{
    return QByteArrayLiteral("A");
}

QByteArray writeFlagsCommand(int flags)
{
    return 'L' + QByteArray::number(flags);
}

QByteArray readRecordCommand(int index)
{
    return 'k' + recordIndex(index);
}

QByteArray writeRecordCommand(int index, int duty, const SplineCoefficients &c)
{
    QByteArray command = 'K' + recordIndex(index) + ';' + QByteArray::number(duty);
    for (double value : {c.c0, c.c1, c.c2, c.c3})
        command += ';' + formatCoefficient(value);
    return command;
}

QByteArray factoryResetCommand()
{
    return QByteArray("E") + kFactoryResetCode;
}

ReplyKind replyKind(const QByteArray &line)
{
    if (line.isEmpty())
        return ReplyKind::Other;
    switch (line.at(0)) {
    case 'I':
    case 't':
    case 'R':
    case 'r':
    case 'L':
    case 'W':
    case 'K':
    case 'A':
    case 'k':
    case 'E':
        return ReplyKind(line.at(0));
    default:
        return ReplyKind::Other;
    }
}

ReplyKind expectedReply(const QByteArray &command)
{
    return replyKind(command);
}

RecordReply parseRecordReply(const QByteArray &payload)
{
    RecordReply reply;
    if (payload.size() <= 1 || payload.startsWith("xx")) {
        reply.kind = RecordReply::End;
        return reply;
    }
    QList<QByteArray> fields = withoutCarriageReturn(payload).split(';');
    fields.removeAll(QByteArray());
    if (fields.size() != 6)
        return reply;
    // Every field must be what the protocol puts there, in range: a record
    // that does not parse must not pass for a 0 % or 0 rpm point, and a
    // speed must be a number before it is rounded to an integer.
    const int index = parseHexIndex(fields.at(0));
    const int duty = parseDuty(fields.at(1));
    double *const terms[] = {&reply.coefficients.c0, &reply.coefficients.c1, &reply.coefficients.c2,
                             &reply.coefficients.c3};
    for (int i = 0; i < 4; ++i) {
        if (!parseDecimal(fields.at(2 + i), terms[i]))
            return reply;
    }
    const double speed = std::floor(reply.coefficients.c0);
    if (index < 0 || duty < 0 || speed < 0 || speed > CurvePoint::kMaxSpeed)
        return reply;
    reply.kind = RecordReply::Record;
    reply.index = index;
    reply.point = CurvePoint{duty, static_cast<qint32>(speed)};
    return reply;
}

Identification parseIdentification(const QByteArray &payload)
{
    // Whole numbers: "10.0Z" is 10.0, not the "0.0Z" inside it. Nine digits
    // each at most, so they convert; a longer number is no version at all.
    static const QRegularExpression versionPattern(
        QStringLiteral("(?<!\\d)(\\d{1,9})\\.(\\d{1,9})Z"));
    Identification id;
    // All of it: a NUL byte must not hide what follows.
    id.text = QString::fromLatin1(payload.constData(), payload.size());
    const QRegularExpressionMatch match = versionPattern.match(id.text);
    if (match.hasMatch()) {
        id.versionText = match.captured(0);
        id.version = QVersionNumber(match.captured(1).toInt(), match.captured(2).toInt());
    }
    return id;
}

Number parseSpeed(const QByteArray &payload)
{
    Number n;
    n.ok = parseUnsigned(withoutCarriageReturn(payload), &n.value);
    return n;
}

Number parseFlags(const QByteArray &payload)
{
    Number n = parseSpeed(payload);
    n.value &= 0xFFu;
    return n;
}

BoardStatus parseBoardStatus(const QByteArray &payload)
{
    BoardStatus status;
    QList<QByteArray> parts = withoutCarriageReturn(payload).split(',');
    parts.removeAll(QByteArray());
    status.ok = parts.size() == 2 && parseUnsigned(parts.at(0), &status.degrees) &&
                parseUnsigned(parts.at(1), &status.millivolts);
    return status;
}

bool isFactoryResetConfirmation(const QByteArray &line)
{
    return line == factoryResetCommand();
}

} // namespace FanProtocol
