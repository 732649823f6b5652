#include "presetfile.h"

#include "presetformat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace PresetFile {

ReadResult read(const QString &path)
{
    ReadResult result;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        result.status = ReadResult::NotRegularFile;
        return result;
    }
    if (info.size() > kMaxBytes) {
        result.status = ReadResult::TooLarge;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.detail = file.errorString();
        return result;
    }
    // Bounded again: the size on record is not what some files deliver.
    const QByteArray content = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.detail = file.errorString();
        return result;
    }
    if (content.size() > kMaxBytes) {
        result.status = ReadResult::TooLarge;
        return result;
    }
    const PresetParseResult preset = parsePreset(content);
    if (!preset.ok) {
        result.status = ReadResult::InvalidLine;
        result.detail = preset.invalidLine;
        return result;
    }
    result.status = ReadResult::Ok;
    result.points = preset.points;
    return result;
}

bool write(const QString &path, const QVector<CurvePoint> &points, const QDateTime &when,
           QString *error)
{
    const QByteArray content = formatPreset(points, when);
    // Unbuffered, every write reaches the file system at once: a short write
    // is followed by one that fails with the real reason. (A buffered save
    // file would report a short flush as "Unknown error", and commit anyway.)
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    qint64 written = 0;
    while (ok && written < content.size()) {
        const qint64 n = file.write(content.constData() + written, content.size() - written);
        ok = n > 0;
        written += qMax<qint64>(n, 0);
    }
    if (ok && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace PresetFile
