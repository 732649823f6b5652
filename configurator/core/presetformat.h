#pragma once

#include "curvetypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

struct PresetParseResult
{
    bool ok = false;
    QVector<CurvePoint> points; // in file order; empty unless ok
    QString invalidLine;        // the first line that is neither a point nor a comment, untrimmed
};

// Reads a ".fancfg" preset: comment and blank lines are skipped, every other
// line must be "duty<sep>speed" as a whole, with a duty of 0 to 100 and a
// speed of 0 to 100000. Duplicates and the number of points are left to the
// curve validation.
PresetParseResult parsePreset(const QByteArray &fileContent);

// The preset file text for the points in the given order, with a header that
// carries the given local time. LF line ends throughout, the last line included.
QByteArray formatPreset(const QVector<CurvePoint> &points, const QDateTime &when);

// The device flags that the command-line tool keeps in a comment line of its
// presets, "# flags: N" with N from 0 to 3: the first such line of the text
// the preset reader reads (up to its first NUL byte). -1 without one, or when
// the first names a number beyond 3.
int parsePresetFlags(const QByteArray &fileContent);

// formatPreset() with the flags line after the header; flags -1 leaves it out.
QByteArray formatPreset(const QVector<CurvePoint> &points, const QDateTime &when, int flags);
