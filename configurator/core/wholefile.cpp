#include "wholefile.h"

#include <QSaveFile>

#include <algorithm>

bool writeWholeFile(const QString &path, const QByteArray &content, QString *error)
{
    // Unbuffered, every write reaches the file system at once: a short write
    // is followed by one that fails with the real reason. (A buffered save
    // file would report a short flush as "Unknown error", and commit anyway.)
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    qint64 written = 0;
    while (ok && written < content.size()) {
        const qint64 n = file.write(content.constData() + written, content.size() - written);
        ok = n > 0;
        written += std::max<qint64>(n, 0);
    }
    if (ok && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
