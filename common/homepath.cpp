/*
 * Replaces a leading Windows home variable with QDir::homePath(), then resolves the result on
 * disk.
 */
#include "homepath.h"

#include <QDir>
#include <QFileInfo>

QString expandHomePath(const QString &path)
{
    QString expanded = path;
    if (expanded.startsWith(QLatin1String("%USERPROFILE%")) ||
        expanded.startsWith(QLatin1String("%HOMEPATH%"))) {
        // Searching from 1 skips the opening percent sign: "%HOMEPATH%/a.bin" gives 9, and
        // "/a.bin" is kept.
        const int closing = expanded.indexOf(QLatin1Char('%'), 1);
        expanded = QDir::homePath() + expanded.mid(closing + 1);
    }
    return QFileInfo(expanded).canonicalFilePath();
}
