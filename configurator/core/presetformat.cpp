#include "presetformat.h"

#include "fanprotocol.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
// The lines a reader looks at: the text up to its first NUL byte, as UTF-8.
QStringList presetLines(const QByteArray &fileContent)
{
    const int nul = fileContent.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? fileContent : fileContent.left(nul));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

PresetParseResult parsePreset(const QByteArray &fileContent)
{
    static const QRegularExpression pointLine(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\d+)(?:[\\,\\;]|\\s+|\\t+)(\\d+)")));

    // Capitals only in ASCII: Unicode's case folding would take "flagſ"
    // (a long s) for "flags".
    static const QRegularExpression flagsLine(QRegularExpression::anchoredPattern(
        QStringLiteral("#\\s*[Ff][Ll][Aa][Gg][Ss]:\\s*([0-9])\\s*")));

    PresetParseResult result;
    bool flagsSeen = false;
    const QStringList lines = presetLines(fileContent);
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith(QLatin1Char('#'))) {
            const QRegularExpressionMatch match =
                flagsSeen ? QRegularExpressionMatch() : flagsLine.match(line);
            if (match.hasMatch()) {
                flagsSeen = true;
                const int flags = match.captured(1).toInt();
                result.flags = flags <= FanProtocol::kMaxFlags ? flags : -1;
            }
            continue;
        }
        const QRegularExpressionMatch m = pointLine.match(line);
        bool dutyOk = false;
        bool speedOk = false;
        CurvePoint p;
        if (m.hasMatch()) {
            p.duty = m.captured(1).toInt(&dutyOk);
            p.speed = m.captured(2).toInt(&speedOk);
        }
        // A point the table would refuse (or a number beyond any range) is as
        // wrong as a malformed line: it must not turn into a silent 0.
        if (!dutyOk || !speedOk || !p.isInRange()) {
            result.invalidLine = line;
            result.points.clear();
            result.flags = -1;
            return result;
        }
        result.points.append(p);
    }
    result.ok = true;
    return result;
}

QByteArray formatPreset(const QVector<CurvePoint> &points, const QDateTime &when, int flags)
{
    QByteArray out = "# Fan Preset (";
    out += when.toString(QStringLiteral("yyyy.MM.dd hh:mm")).toLatin1();
    out += ")\n";
    if (flags >= 0 && flags <= FanProtocol::kMaxFlags)
        out += "# flags: " + QByteArray::number(flags) + '\n';
    for (const CurvePoint &p : points) {
        out += QByteArray::number(p.duty);
        out += ',';
        out += QByteArray::number(p.speed);
        out += '\n';
    }
    return out;
}
