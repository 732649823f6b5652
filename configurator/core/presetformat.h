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
    // The device flags of the comment line "# flags: N", N from 0 to
    // FanProtocol::kMaxFlags; -1 without one (older presets), or when the
    // first such line names a larger number. Only ok results carry them.
    int flags = -1;
    QString invalidLine; // the first line that is neither a point nor a comment, untrimmed
};

// Reads a ".fancfg" preset: comment and blank lines are skipped, every other
// line must be "duty<sep>speed" as a whole, with a duty of 0 to 100 and a
// speed of 0 to 100000. Duplicates and the number of points are left to the
// curve validation. The flags line is a comment to any reader that does not
// know it.
PresetParseResult parsePreset(const QByteArray &fileContent);

// The preset file text for the points in the given order, with a header that
// carries the given local time and, for valid flags, the flags line after it.
// LF line ends throughout, the last line included.
QByteArray formatPreset(const QVector<CurvePoint> &points, const QDateTime &when, int flags = -1);
