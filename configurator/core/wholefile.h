#pragma once

#include <QByteArray>
#include <QString>

// Writes `content` beside the file at `path` and puts it in its place only
// when it is complete, so a failed save (a full disk, say) leaves the old
// file as it was. On failure *error (optional) holds the system's reason.
bool writeWholeFile(const QString &path, const QByteArray &content, QString *error);
