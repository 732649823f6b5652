#pragma once

#include "curvetypes.h"

#include <QDateTime>
#include <QString>
#include <QVector>

// ".fancfg" presets on disk; the text inside is presetformat's.
namespace PresetFile {
// 27 points with comments fit in a few KiB; anything near this is not a preset.
constexpr qint64 kMaxBytes = 1024 * 1024;

struct ReadResult
{
    enum Status
    {
        Ok,
        NotReadable,    // detail: the system's reason
        NotRegularFile, // a directory, a FIFO, a device...
        TooLarge,       // over kMaxBytes
        InvalidLine,    // detail: the first line that is not a valid point or a comment
    };
    Status status = NotReadable;
    QVector<CurvePoint> points; // in file order; empty unless Ok
    int flags = -1;             // the flags line's, see PresetParseResult
    QString detail;
};

// Reads and checks a preset. Only a regular file of at most kMaxBytes is
// opened at all: a FIFO would block the caller until someone writes to it, and
// a huge file would take the window minutes to read.
ReadResult read(const QString &path);

// Writes the preset beside the old file and puts it in its place only when it
// is complete, so a failed save (a full disk, say) leaves the old file as it
// was. Flags -1 write no flags line. On failure *error holds the system's
// reason.
bool write(const QString &path, const QVector<CurvePoint> &points, int flags, const QDateTime &when,
           QString *error);
} // namespace PresetFile
