#include "presetfile.h"

#include "presetformat.h"

#include <QSaveFile>

namespace PresetFile {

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
