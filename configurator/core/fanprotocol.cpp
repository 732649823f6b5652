#include "fanprotocol.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace FanProtocol {

QByteArray recordIndex(int index)
{
    return QByteArray::number(index, 16).rightJustified(2, '0');
}

// A value that rounds to zero goes out as "0.000000", never "-0.000000": the
// firmware parses a sign before it knows the magnitude.
QByteArray formatCoefficient(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 6);
    if (text == "-0.000000")
        text = "0.000000";
    return text;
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

RecordReply parseRecordReply(const QByteArray &payload)
{
    RecordReply reply;
    if (payload.size() <= 1 || payload.startsWith("xx")) {
        reply.kind = RecordReply::End;
        return reply;
    }
    const QStringList parts =
        QString::fromLatin1(payload).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (parts.size() != 6)
        return reply;
    bool indexOk = false;
    // An index that does not parse must not pass for record 0.
    reply.index = parts.at(0).toInt(&indexOk, 16);
    if (!indexOk) {
        reply.index = -1;
        return reply;
    }
    reply.point.duty = parts.at(1).toInt();
    reply.coefficients.c0 = parts.at(2).toDouble();
    reply.coefficients.c1 = parts.at(3).toDouble();
    reply.coefficients.c2 = parts.at(4).toDouble();
    reply.coefficients.c3 = parts.at(5).toDouble();
    reply.point.speed = static_cast<qint32>(std::floor(reply.coefficients.c0));
    reply.kind = RecordReply::Record;
    return reply;
}

Identification parseIdentification(const QByteArray &payload)
{
    static const QRegularExpression versionPattern(QStringLiteral("(\\d)\\.(\\d)Z"));
    Identification id;
    id.text = QString::fromLatin1(payload);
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
    n.value = payload.toUInt(&n.ok);
    return n;
}

Number parseFlags(const QByteArray &payload)
{
    Number n;
    n.value = payload.toUInt(&n.ok) & 0xFFu;
    return n;
}

BoardStatus parseBoardStatus(const QByteArray &payload)
{
    BoardStatus status;
    const QList<QByteArray> parts = payload.split(',');
    QList<QByteArray> values;
    for (const QByteArray &part : parts) {
        if (!part.isEmpty())
            values.append(part);
    }
    if (values.size() != 2)
        return status;
    status.degrees = values.at(0).toUInt();
    status.millivolts = values.at(1).toUInt();
    status.ok = true;
    return status;
}

bool isFactoryResetConfirmation(const QByteArray &line)
{
    return line == factoryResetCommand();
}

} // namespace FanProtocol
