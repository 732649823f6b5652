/*
 * Finds the segments whose cubic leaves the permitted speeds. For each pair of neighbouring
 * points, the exact extremes come from the derivative's roots rather than from sampling, so a
 * narrow peak is not missed. The rounded extremes then decide whether the segment is reported.
 */
#include "curveovershoot.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {
double cubicAt(const SplineCoefficients &c, double t)
{
    return c.c0 + t * (c.c1 + t * (c.c2 + t * c.c3));
}

// The lowest and highest value of the cubic on [0, h]: at the ends or where its
// slope c1 + 2 c2 t + 3 c3 t^2 is zero inside.
void cubicRange(const SplineCoefficients &c, double h, double *low, double *high)
{
    // The -1 entries mark unused slots; they lie outside [0, h], so the loop below skips them.
    double candidates[4] = {0.0, h, -1.0, -1.0};
    const double a = 3.0 * c.c3;
    const double b = 2.0 * c.c2;
    if (a == 0.0) {
        if (b != 0.0)
            candidates[2] = -c.c1 / b;
    } else {
        const double disc = b * b - 4.0 * a * c.c1;
        // With a negative discriminant the slope never changes sign, so the ends alone give the
        // range.
        if (disc >= 0.0) {
            const double root = std::sqrt(disc);
            candidates[2] = (-b - root) / (2.0 * a);
            candidates[3] = (-b + root) / (2.0 * a);
        }
    }
    *low = cubicAt(c, 0.0);
    *high = *low;
    for (double t : candidates) {
        if (!(t >= 0.0 && t <= h))
            continue;
        const double v = cubicAt(c, t);
        *low = std::min(*low, v);
        *high = std::max(*high, v);
    }
}
} // namespace

QVector<CurveOvershoot> findOvershoots(const QVector<CurvePoint> &sortedPoints,
                                       const QVector<SplineCoefficients> &coefficients)
{
    QVector<CurveOvershoot> found;
    // The last point has no right neighbour, so its record is not examined.
    const int segments = std::min(sortedPoints.size() - 1, coefficients.size());
    for (int k = 0; k < segments; ++k) {
        const CurvePoint &from = sortedPoints.at(k);
        const CurvePoint &to = sortedPoints.at(k + 1);
        double low = 0.0;
        double high = 0.0;
        cubicRange(coefficients.at(k), double(to.duty) - from.duty, &low, &high);
        // Both are distances outside the range: a low of -3.2 gives 3, while -0.4 rounds to zero
        // and is ignored.
        const double below = -std::round(low);
        const double above = std::round(high) - CurvePoint::kMaxSpeed;
        if (below <= 0.0 && above <= 0.0)
            continue;
        found.append({from.duty, to.duty, below >= above ? low : high});
    }
    return found;
}
