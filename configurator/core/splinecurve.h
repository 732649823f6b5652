#pragma once

#include "curvetypes.h"

#include <QString>
#include <QVector>

// Clamped cubic spline through points sorted by ascending duty, with zero slope
// at the first and the last point. Returns one record per point; record i holds
// the cubic of the segment that starts at point i, and the last record carries
// the last point's speed in c0 and the spline's end value in c2, so the device
// receives every point. Fails (empty result, *ok false) when two neighbouring
// duties are equal or out of order, or fewer than two points are given.
QVector<SplineCoefficients> computeSpline(const QVector<CurvePoint> &sortedPoints, bool *ok,
                                          QString *errorText = nullptr);
