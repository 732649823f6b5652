#pragma once

#include "curvetypes.h"

#include <QDateTime>
#include <QString>
#include <QVector>

// ".fancfg" presets on disk; the text inside is presetformat's.
namespace PresetFile {
// Writes the preset beside the old file and puts it in its place only when it
// is complete, so a failed save (a full disk, say) leaves the old file as it
// was. On failure *error holds the system's reason.
bool write(const QString &path, const QVector<CurvePoint> &points, const QDateTime &when,
           QString *error);
} // namespace PresetFile
