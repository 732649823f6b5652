#include "presetformat.h"

#include <QRegularExpression>
#include <QStringList>

PresetParseResult parsePreset(const QByteArray &fileContent)
{
    static const QRegularExpression pointLine(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\d+)(?:[\\,\\;]|\\s+|\\t+)(\\d+)")));

    const int nul = fileContent.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? fileContent : fileContent.left(nul));

    PresetParseResult result;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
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
            return result;
        }
        result.points.append(p);
    }
    result.ok = true;
    return result;
}

QByteArray formatPreset(const QVector<CurvePoint> &points, const QDateTime &when)
{
    QByteArray out = "# Fan Preset (";
    out += when.toString(QStringLiteral("yyyy.MM.dd hh:mm")).toLatin1();
    out += ")\n";
    for (const CurvePoint &p : points) {
        out += QByteArray::number(p.duty);
        out += ',';
        out += QByteArray::number(p.speed);
        out += '\n';
    }
    return out;
}
