#include "curvefile.h"

#include "presetfile.h"
#include "presetformat.h"

#include <QFile>
#include <QRegularExpression>

namespace {
constexpr int kMaxFlags = 3;
} // namespace

bool CurveFile::read(const QString &path, QString *error)
{
    const PresetFile::ReadResult result = PresetFile::read(path);
    switch (result.status) {
    case PresetFile::ReadResult::Ok:
        break;
    case PresetFile::ReadResult::NotReadable:
        *error = tr("Cannot read %1: %2").arg(path, result.detail);
        return false;
    case PresetFile::ReadResult::NotRegularFile:
        *error = tr("%1 is not a regular file").arg(path);
        return false;
    case PresetFile::ReadResult::TooLarge:
        *error = tr("%1 is too large for a preset").arg(path);
        return false;
    case PresetFile::ReadResult::InvalidLine:
        *error =
            tr("%1 is not a valid preset: invalid line \"%2\"").arg(path, result.detail.left(80));
        return false;
    }
    m_points = result.points;
    // The preset reader has checked it is a small regular file.
    QFile file(path);
    m_flags = file.open(QIODevice::ReadOnly) ? parseFlags(file.read(PresetFile::kMaxBytes)) : -1;
    return true;
}

int CurveFile::parseFlags(const QByteArray &content)
{
    static const QRegularExpression line(QStringLiteral("^#\\s*flags:\\s*([0-9])\\s*$"),
                                         QRegularExpression::MultilineOption |
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(content));
    if (!match.hasMatch())
        return -1;
    const int flags = match.captured(1).toInt();
    return flags <= kMaxFlags ? flags : -1;
}

QByteArray CurveFile::format(const QVector<CurvePoint> &points, int flags, const QDateTime &when)
{
    QByteArray text = formatPreset(points, when);
    if (flags < 0)
        return text;
    const int headerEnd = text.indexOf('\n') + 1;
    text.insert(headerEnd, "# flags: " + QByteArray::number(flags) + '\n');
    return text;
}
