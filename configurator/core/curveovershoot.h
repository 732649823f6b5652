#pragma once

#include "curvetypes.h"

#include <QVector>

// A stretch between two neighbouring points where the approximated curve
// leaves the speeds a point may have (0 to CurvePoint::kMaxSpeed rpm). The
// points themselves are always in range; the cubic between them need not be,
// and a device that follows it would report a negative or absurd speed there.
struct CurveOvershoot
{
    int fromDuty = 0;     // duty of the point where the stretch's segment starts
    int toDuty = 0;       // duty of the point where it ends
    double extreme = 0.0; // the speed furthest out of range within the segment, rpm
};

// Every segment of the curve whose cubic leaves the range, in duty order.
// `sortedPoints` and `coefficients` are as the spline computation returns them.
// A value that rounds to a speed in range does not count: rounding noise at a
// point that sits on 0 or the maximum is no overshoot.
QVector<CurveOvershoot> findOvershoots(const QVector<CurvePoint> &sortedPoints,
                                       const QVector<SplineCoefficients> &coefficients);
