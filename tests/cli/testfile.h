#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes a fixture the tool is then given; its path, or an empty string when
// it could not be written whole.
inline QString writeTestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return file.fileName();
}
