/*
 * Runs validation, spline computation and the record limit in that order, and returns at the first
 * refusal with its reason.
 */
#include "curvepreparation.h"

#include "curvevalidation.h"
#include "fanprotocol.h"
#include "splinecurve.h"

PreparedCurve prepareCurve(const QVector<CurvePoint> &enteredPoints)
{
    PreparedCurve result;
    const CurveCheckResult check = checkAndSortCurve(enteredPoints);
    switch (check.check) {
    case CurveCheck::TooFewPoints:
        result.error = PreparedCurve::Error::TooFewPoints;
        return result;
    case CurveCheck::DuplicateDuty:
        result.error = PreparedCurve::Error::DuplicateDuty;
        result.duplicateDuty = check.duplicateDuty;
        return result;
    case CurveCheck::Ok:
        break;
    }
    // Stored before the later checks, so the sorted points remain available even if one of those
    // refuses the curve.
    result.sorted = check.sorted;
    bool ok = false;
    QVector<SplineCoefficients> segments = computeSpline(result.sorted, &ok, &result.splineError);
    if (!ok) {
        result.error = PreparedCurve::Error::SplineFailed;
        return result;
    }
    if (segments.size() > FanProtocol::kMaxRecords) {
        result.error = PreparedCurve::Error::TooManyPoints;
        return result;
    }
    // Handed over only after the limit check: 28 segments exceed the 27 records, and the result
    // then keeps its segments empty.
    result.segments = segments;
    return result;
}
