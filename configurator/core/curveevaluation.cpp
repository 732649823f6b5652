/*
 * Evaluates the piecewise cubic at one duty; points must be in ascending duty order, with the
 * coefficients at matching positions.
 */
#include "curveevaluation.h"

#include <QtGlobal>

double evaluateCurve(const QVector<CurvePoint> &points,
                     const QVector<SplineCoefficients> &coefficients, double duty)
{
    if (points.isEmpty())
        return 0.0;
    const CurvePoint &first = points.constFirst();
    const CurvePoint &last = points.constLast();
    if (qFuzzyCompare(duty, double(first.duty)) || duty < first.duty)
        return first.speed;
    if (qFuzzyCompare(duty, double(last.duty)) || duty > last.duty)
        return last.speed;

    // Stops at the first point beyond the duty: with points at 0, 50 and 100, duty 60 gives i = 2,
    // so record 1 applies with dx = 10.
    int i = 1;
    while (i < points.size() && points.at(i).duty <= duty)
        ++i;
    const int k = i - 1;
    if (k >= coefficients.size())
        return last.speed; // records missing: nothing better to show than the end
    const SplineCoefficients &c = coefficients.at(k);
    const double dx = duty - points.at(k).duty;
    return c.c0 + c.c1 * dx + c.c2 * dx * dx + c.c3 * dx * dx * dx;
}
