/*
 * Checks computeSpline(), which turns curve points in ascending duty order into one cubic record
 * per point. Two hand-sized curves are compared as exact device commands, while larger and random
 * curves are tested for the properties of a clamped spline with the small evaluation helpers. The
 * remaining tests cover refusals, where the result must be empty, the flag false and the error
 * text set.
 */
#include "splinecurve.h"
#include "curvepoints.h"
#include "fanprotocol.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// Value and derivatives of record k's cubic at offset t from its point.
double value(const SplineCoefficients &c, double t)
{
    // t counts from the record's own point, not from duty 0, so c0 is the speed at that point.
    return c.c0 + c.c1 * t + c.c2 * t * t + c.c3 * t * t * t;
}
double slope(const SplineCoefficients &c, double t)
{
    return c.c1 + 2 * c.c2 * t + 3 * c.c3 * t * t;
}
double curvature(const SplineCoefficients &c, double t)
{
    return 2 * c.c2 + 6 * c.c3 * t;
}

// Builds points with distinct duties in ascending order, as computeSpline() demands. The count
// must not exceed 101, the number of whole duties from 0 to 100, or the loop would never end.
QVector<CurvePoint> randomSortedCurve(QRandomGenerator &rng, int count)
{
    QVector<int> duties;
    while (duties.size() < count) {
        // The upper bound is exclusive, so this draws 0 to 100.
        const int d = rng.bounded(101);
        if (!duties.contains(d))
            duties.append(d);
    }
    std::sort(duties.begin(), duties.end());
    QVector<CurvePoint> v;
    for (int d : duties)
        v.append(CurvePoint{d, int(rng.bounded(100001))});
    return v;
}
} // namespace

class TestSplineCurve : public QObject
{
    Q_OBJECT

private slots:
    void workedExamples_data();
    void workedExamples();
    void splineProperties_data();
    void splineProperties();
    void constantCurve();
    void refusesRepeatedDuty();
    void refusesUnsortedPoints_data();
    void refusesUnsortedPoints();
    void refusesFewerThanTwoPoints();
};

void TestSplineCurve::workedExamples_data()
{
    QTest::addColumn<QVector<CurvePoint>>("points");
    QTest::addColumn<QStringList>("wire");

    // At the end of the first segment, t = 100: 0.9 * 10000 - 0.006 * 1000000 = 9000 - 6000 =
    // 3000, with slope 180 - 180 = 0. The last record holds half the curvature there: (1.8 - 3.6)
    // / 2 = -0.9.
    QTest::newRow("two points") << pts({{0, 0}, {100, 3000}})
                                << QStringList{
                                       "K00;0;0.000000;0.000000;0.900000;-0.006000",
                                       "K01;100;3000.000000;0.000000;-0.900000;0.000000",
                                   };
    // The inner point joins two segments: at t = 50 the first has slope 45 - 7.5 = 37.5, which is
    // the linear coefficient of K01.
    QTest::newRow("three points") << pts({{0, 500}, {50, 1500}, {100, 3000}})
                                  << QStringList{
                                         "K00;0;500.000000;0.000000;0.450000;-0.001000",
                                         "K01;50;1500.000000;37.500000;0.300000;-0.009000",
                                         "K02;100;3000.000000;0.000000;-1.050000;0.000000",
                                     };
}

void TestSplineCurve::workedExamples()
{
    QFETCH(QVector<CurvePoint>, points);
    QFETCH(QStringList, wire);

    bool ok = false;
    // A marker text, to show that success leaves the caller's error string alone.
    QString error = QStringLiteral("untouched");
    const QVector<SplineCoefficients> rec = computeSpline(points, &ok, &error);
    QVERIFY(ok);
    QCOMPARE(error, QStringLiteral("untouched"));
    QCOMPARE(rec.size(), points.size());
    // Compared as the device receives the records.
    QStringList got;
    // The duty comes from the point, since a record holds coefficients only.
    for (int i = 0; i < rec.size(); ++i)
        got << QString::fromLatin1(
            FanProtocol::writeRecordCommand(i, points.at(i).duty, rec.at(i)));
    QCOMPARE(got, wire);
}

void TestSplineCurve::splineProperties_data()
{
    QTest::addColumn<QVector<CurvePoint>>("points");

    // Gaps range from 1 to 86 duty steps, so nothing may assume equal spacing.
    QTest::newRow("uneven spacing") << pts({{0, 0}, {3, 9000}, {4, 100}, {90, 100000}, {100, 5}});
    QTest::newRow("default preset") << pts({{10, 1274}, {13, 1380}, {25, 1720}, {50, 6000}});
    // The shortest possible segments with the largest swing in speed, which gives very large
    // coefficients.
    QTest::newRow("neighbouring duties") << pts({{49, 100000}, {50, 0}, {51, 100000}});
    QTest::newRow("falling") << pts({{0, 90000}, {40, 40000}, {100, 0}});

    // A fixed seed, so a failing random row can be repeated.
    QRandomGenerator rng(20240305);
    for (int count : {2, 3, 5, 8, 13, 27}) {
        for (int round = 0; round < 4; ++round) {
            QTest::addRow("random %d points #%d", count, round) << randomSortedCurve(rng, count);
        }
    }
}

// Independent of the algorithm's steps: what a clamped cubic spline must be.
void TestSplineCurve::splineProperties()
{
    QFETCH(QVector<CurvePoint>, points);

    bool ok = false;
    const QVector<SplineCoefficients> rec = computeSpline(points, &ok);
    QVERIFY(ok);
    QCOMPARE(rec.size(), points.size());

    // n + 1 points make n segments; record n belongs to the last point and starts no segment.
    const int n = points.size() - 1;
    // Tolerances scaled to the speeds (up to 1e5 rpm) and the shortest segment.
    const double tol = 1e-6 * 100000;
    for (int i = 0; i < n; ++i) {
        const double h = points.at(i + 1).duty - points.at(i).duty;
        const SplineCoefficients &c = rec.at(i);
        // Passes through both ends of its segment.
        QVERIFY2(std::abs(value(c, 0) - points.at(i).speed) < tol, qPrintable(QString::number(i)));
        QVERIFY2(std::abs(value(c, h) - points.at(i + 1).speed) < tol,
                 qPrintable(QString::number(i)));
        // Joints exist only between two segments. The end of the last one is checked separately
        // below.
        if (i + 1 < n) {
            const SplineCoefficients &next = rec.at(i + 1);
            QVERIFY2(std::abs(slope(c, h) - slope(next, 0)) < tol, qPrintable(QString::number(i)));
            QVERIFY2(std::abs(curvature(c, h) - curvature(next, 0)) < tol,
                     qPrintable(QString::number(i)));
        }
    }
    // Flat at both ends.
    QVERIFY(std::abs(slope(rec.at(0), 0)) < tol);
    const double hLast = points.at(n).duty - points.at(n - 1).duty;
    QVERIFY(std::abs(slope(rec.at(n - 1), hLast)) < tol);

    // The last record carries the last point and the end's half curvature.
    const SplineCoefficients &last = rec.at(n);
    // The curvature at t = 0 is 2 * c2, so doubling c2 must give the curvature at the end of the
    // segment before.
    QCOMPARE(last.c0, double(points.at(n).speed));
    QCOMPARE(last.c1, 0.0);
    QCOMPARE(last.c3, 0.0);
    QVERIFY(std::abs(2 * last.c2 - curvature(rec.at(n - 1), hLast)) < tol);
}

void TestSplineCurve::constantCurve()
{
    bool ok = false;
    const QVector<SplineCoefficients> rec =
        computeSpline(pts({{0, 1800}, {20, 1800}, {35, 1800}, {100, 1800}}), &ok);
    QVERIFY(ok);
    QCOMPARE(rec.size(), 4);
    for (const SplineCoefficients &c : rec) {
        // QCOMPARE leaves no room for rounding against an expected 0.0, so a level curve has to
        // give exact zeros.
        QCOMPARE(c.c0, 1800.0);
        QCOMPARE(c.c1, 0.0);
        QCOMPARE(c.c2, 0.0);
        QCOMPARE(c.c3, 0.0);
    }
}

void TestSplineCurve::refusesRepeatedDuty()
{
    // Starts as true, so the check proves that the refusal itself sets it to false.
    bool ok = true;
    QString error;
    // Two points at duty 50 would form a segment of length zero, and no curve can have both 200
    // and 300 there.
    const QVector<SplineCoefficients> rec =
        computeSpline(pts({{10, 100}, {50, 200}, {50, 300}, {90, 400}}), &ok, &error);
    QVERIFY(!ok);
    QVERIFY(rec.isEmpty());
    QCOMPARE(error, QStringLiteral("Duty values must not repeat!"));

    // Without an error text asked for, the refusal still stands.
    ok = true;
    QVERIFY(computeSpline(pts({{5, 1}, {5, 2}}), &ok).isEmpty());
    QVERIFY(!ok);
}

void TestSplineCurve::refusesUnsortedPoints_data()
{
    QTest::addColumn<QVector<CurvePoint>>("points");
    QTest::newRow("two, reversed") << pts({{100, 3000}, {0, 0}});
    QTest::newRow("middle pair swapped") << pts({{0, 500}, {60, 2000}, {40, 1500}, {100, 3000}});
    // Only the final step falls, from 90 to 89, so the order check has to reach the last pair.
    QTest::newRow("last before the one ahead") << pts({{10, 1}, {50, 2}, {90, 3}, {89, 4}});
}

// Unsorted points used to come back as ok, with NaN or a curve through
// nothing: a caller that does not sort learns it from the result.
void TestSplineCurve::refusesUnsortedPoints()
{
    QFETCH(QVector<CurvePoint>, points);
    bool ok = true;
    QString error;
    QVERIFY(computeSpline(points, &ok, &error).isEmpty());
    QVERIFY(!ok);
    // A different text from the one for repeated duties, so the caller can tell the two cases
    // apart.
    QCOMPARE(error, QStringLiteral("Duty values must be in ascending order!"));
}

void TestSplineCurve::refusesFewerThanTwoPoints()
{
    // No points and a single point are refused with the same message, since neither gives a
    // segment.
    for (const QVector<CurvePoint> &points : {QVector<CurvePoint>(), pts({{50, 1000}})}) {
        bool ok = true;
        QString error;
        QVERIFY(computeSpline(points, &ok, &error).isEmpty());
        QVERIFY(!ok);
        QCOMPARE(error, QStringLiteral("Please specify at least 2 points"));
    }
}

// Runs without a GUI application, as the calculation needs no widgets.
QTEST_GUILESS_MAIN(TestSplineCurve)
#include "tst_splinecurve.moc"
