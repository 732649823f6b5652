#include "splinecurve.h"

#include "curvemessages.h"

QVector<SplineCoefficients> computeSpline(const QVector<CurvePoint> &sortedPoints, bool *ok,
                                          QString *errorText)
{
    const auto fail = [ok]() {
        if (ok)
            *ok = false;
        return QVector<SplineCoefficients>();
    };

    // Two points are the least that describe a segment; the window never hands
    // over fewer, but indexing below relies on it.
    if (sortedPoints.size() < 2) {
        if (errorText)
            *errorText = CurveMessages::tooFewPoints();
        return fail();
    }

    const int n = sortedPoints.size() - 1;
    const auto x = [&sortedPoints](int i) { return sortedPoints.at(i).duty; };
    const auto y = [&sortedPoints](int i) { return double(sortedPoints.at(i).speed); };

    QVector<SplineCoefficients> rec(n + 1);
    QVector<double> h(n + 1), alpha(n + 1), l(n + 1), mu(n + 1), z(n + 1);

    for (int i = 0; i < n; ++i) {
        // Differences as integers first: duties near the int range must not
        // lose precision before the zero test.
        h[i] = double(qint64(x(i + 1)) - qint64(x(i)));
        if (h[i] == 0.0) {
            if (errorText)
                *errorText = CurveMessages::repeatedDuty();
            return fail();
        }
        // Out of order, the system below has negative steps and the result
        // is no spline (NaN, or a curve that misses its points). The window
        // sorts first; another caller may not.
        if (h[i] < 0.0) {
            if (errorText)
                *errorText = CurveMessages::notAscending();
            return fail();
        }
        rec[i].c0 = y(i);
    }
    rec[n].c0 = y(n);

    alpha[0] = 3.0 * (y(1) - y(0)) / h[0];
    alpha[n] = -3.0 * (y(n) - y(n - 1)) / h[n - 1];

    l[0] = 2.0 * h[0];
    mu[0] = 0.5;
    z[0] = alpha[0] / l[0];

    for (int i = 1; i < n; ++i) {
        alpha[i] = 3.0 * (y(i + 1) - y(i)) / h[i] - 3.0 * (y(i) - y(i - 1)) / h[i - 1];
        l[i] = 2.0 * double(qint64(x(i + 1)) - qint64(x(i - 1))) - h[i - 1] * mu[i - 1];
        mu[i] = h[i] / l[i];
        z[i] = (alpha[i] - h[i - 1] * z[i - 1]) / l[i];
    }

    l[n] = h[n - 1] * (2.0 - mu[n - 1]);
    z[n] = (alpha[n] - h[n - 1] * z[n - 1]) / l[n];

    rec[n].c3 = 0.0;
    rec[n].c1 = 0.0;
    rec[n].c2 = z[n];

    for (int j = n - 1; j >= 0; --j) {
        rec[j].c2 = z[j] - mu[j] * rec[j + 1].c2;
        rec[j].c1 =
            (rec[j + 1].c0 - rec[j].c0) / h[j] - h[j] * (rec[j + 1].c2 + 2.0 * rec[j].c2) / 3.0;
        rec[j].c3 = (rec[j + 1].c2 - rec[j].c2) / (3.0 * h[j]);
    }

    if (ok)
        *ok = true;
    return rec;
}
