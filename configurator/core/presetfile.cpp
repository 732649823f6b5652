/*
 * Loads and saves presets, leaving the text format to parsePreset and formatPreset. Reading checks
 * the file's type and size before opening it, then the amount actually delivered, and only then
 * parses.
 */
#include "presetfile.h"

#include "presetformat.h"
#include "wholefile.h"

#include <QFile>
#include <QFileInfo>

namespace PresetFile {

ReadResult read(const QString &path)
{
    ReadResult result;
    const QFileInfo info(path);
    // A missing path passes this test, so that open() fails below and supplies the system's
    // reason.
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
    // A failed read can still return some bytes, which might otherwise parse as a shorter but
    // valid preset.
    if (file.error() != QFileDevice::NoError) {
        result.detail = file.errorString();
        return result;
    }
    // The one byte requested beyond the limit distinguishes a file of exactly kMaxBytes from a
    // longer one.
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
    result.flags = preset.flags;
    return result;
}

bool write(const QString &path, const QVector<CurvePoint> &points, int flags, const QDateTime &when,
           QString *error)
{
    return writeWholeFile(path, formatPreset(points, when, flags), error);
}

} // namespace PresetFile
