#pragma once

#include "curvetypes.h"

// Speed of the approximated curve at a duty: flat at the first point's speed to
// the left of the first point, flat at the last point's speed to the right of
// the last point, the record's cubic in between. The preview plots this, and
// the device lab's emulated fan follows it.
double evaluateCurve(const QVector<CurvePoint> &points,
                     const QVector<SplineCoefficients> &coefficients, double duty);
