/*
 * Rejects short or ambiguous point lists, then returns a sorted copy, leaving the input untouched.
 */
#include "curvevalidation.h"

#include <QSet>

#include <algorithm>

CurveCheckResult checkAndSortCurve(const QVector<CurvePoint> &tablePoints)
{
    CurveCheckResult result;
    if (tablePoints.size() < 2) {
        result.check = CurveCheck::TooFewPoints;
        return result;
    }

    // Scanning in entry order reports the first repeat met: duties 50, 20, 20, 50 report 20, not
    // 50.
    QSet<int> seen;
    for (const CurvePoint &p : tablePoints) {
        if (seen.contains(p.duty)) {
            result.check = CurveCheck::DuplicateDuty;
            result.duplicateDuty = p.duty;
            return result;
        }
        seen.insert(p.duty);
    }

    result.sorted = tablePoints;
    std::sort(result.sorted.begin(), result.sorted.end(),
              [](const CurvePoint &a, const CurvePoint &b) { return a.duty < b.duty; });
    return result;
}
