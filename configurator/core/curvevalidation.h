#pragma once

#include "curvetypes.h"

#include <QVector>

enum class CurveCheck
{
    Ok,
    TooFewPoints,
    DuplicateDuty,
};

struct CurveCheckResult
{
    CurveCheck check = CurveCheck::Ok;
    int duplicateDuty = 0;      // the first repeated duty in table order (DuplicateDuty only)
    QVector<CurvePoint> sorted; // the points by ascending duty (Ok only, else empty)
};

// Checks the table's points as the user entered them, before they are
// approximated: at least two points, no duty twice. The first repetition in
// table order is the one reported, so the message does not depend on sorting.
CurveCheckResult checkAndSortCurve(const QVector<CurvePoint> &tablePoints);
