#include "curveovershoot.h"
#include "curveevaluation.h"
#include "splinecurve.h"

#include "curvepoints.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

Q_DECLARE_METATYPE(SplineCoefficients)

class TestCurveOvershoot : public QObject
{
    Q_OBJECT

private slots:
    void splines_data();
    void splines();
    void records_data();
    void records();
};

// Curves through the real spline, checked against a dense walk along the
// curve as the preview and the emulated fan evaluate it.
void TestCurveOvershoot::splines_data()
{
    QTest::addColumn<QVector<CurvePoint>>("points");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("fromDuty");
    QTest::addColumn<int>("toDuty");
    QTest::addColumn<bool>("above");

    QTest::newRow("straight rise") << pts({{0, 0}, {100, 5000}}) << 0 << 0 << 0 << false;
    QTest::newRow("gentle s-curve")
        << pts({{0, 500}, {30, 1500}, {60, 3000}, {100, 4000}}) << 0 << 0 << 0 << false;
    // A steep climb into the top speed swings past it before it levels off.
    QTest::newRow("climb to the top")
        << pts({{0, 0}, {10, 100000}, {20, 100000}, {100, 100000}}) << 1 << 10 << 20 << true;
    // A fall to standstill dips below zero between the two resting points.
    QTest::newRow("fall to standstill")
        << pts({{0, 100000}, {10, 0}, {30, 0}, {100, 0}}) << 1 << 10 << 30 << false;
    QTest::newRow("both ways") << pts({{0, 0}, {5, 100000}, {10, 100000}, {15, 0}, {20, 0}}) << 2
                               << 5 << 10 << true;
}

void TestCurveOvershoot::splines()
{
    QFETCH(QVector<CurvePoint>, points);
    QFETCH(int, count);
    QFETCH(int, fromDuty);
    QFETCH(int, toDuty);
    QFETCH(bool, above);

    bool ok = false;
    const QVector<SplineCoefficients> records = computeSpline(points, &ok);
    QVERIFY(ok);
    const QVector<CurveOvershoot> found = findOvershoots(points, records);
    QCOMPARE(found.size(), count);

    // Every segment the walk finds out of range is reported, with an extreme at
    // least as far out as the walk got.
    for (int k = 0; k + 1 < points.size(); ++k) {
        double worst = 0.0;
        for (double d = points.at(k).duty; d <= points.at(k + 1).duty; d += 0.01) {
            const double v = evaluateCurve(points, records, d);
            if (v < -0.5 || v > CurvePoint::kMaxSpeed + 0.5)
                worst = std::abs(v) > std::abs(worst) ? v : worst;
        }
        const auto it = std::find_if(found.cbegin(), found.cend(), [&](const CurveOvershoot &o) {
            return o.fromDuty == points.at(k).duty;
        });
        QCOMPARE(it != found.cend(), worst != 0.0);
        if (it != found.cend()) {
            QCOMPARE(it->toDuty, points.at(k + 1).duty);
            QVERIFY2(worst < 0 ? it->extreme <= worst : it->extreme >= worst,
                     qPrintable(QStringLiteral("%1 vs walk %2").arg(it->extreme).arg(worst)));
        }
    }
    if (count > 0) {
        QCOMPARE(found.first().fromDuty, fromDuty);
        QCOMPARE(found.first().toDuty, toDuty);
        QCOMPARE(found.first().extreme > CurvePoint::kMaxSpeed, above);
        QCOMPARE(found.first().extreme < 0, !above);
    }
}

// Hand-made records for the corners a spline rarely reaches exactly.
void TestCurveOvershoot::records_data()
{
    QTest::addColumn<SplineCoefficients>("record");
    QTest::addColumn<int>("endSpeed");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("extreme");

    // Segment from 0 % to 10 %; the record's cubic is in the duty from 0.
    // A parabola 100 t (10 - t) peaks at 2500 rpm at 5 %: in range.
    QTest::newRow("peak in range") << SplineCoefficients{0, 1000, -100, 0} << 0 << false << 0.0;
    // The same shape upside down dips to -2500 rpm.
    QTest::newRow("quadratic dip") << SplineCoefficients{0, -1000, 100, 0} << 0 << true << -2500.0;
    // Rounding noise at a point that rests on 0 rpm is no dip.
    QTest::newRow("noise at zero") << SplineCoefficients{0, -0.08, 0.008, 0} << 0 << false << 0.0;
    QTest::newRow("just below zero") << SplineCoefficients{0, -0.4, 0.04, 0} << 0 << true << -1.0;
    // A cubic whose turning points lie outside the segment stays monotone in it.
    QTest::newRow("turns outside") << SplineCoefficients{0, 10, 0, 0.001} << 101 << false << 0.0;
    // Rising to the maximum and past it: 100000 + 40 t (10 - t) tops at 101000.
    QTest::newRow("past the top") << SplineCoefficients{100000, 400, -40, 0} << 100000 << true
                                  << 101000.0;
    // A straight segment: only its ends count, and they are the points.
    QTest::newRow("flat") << SplineCoefficients{100000, 0, 0, 0} << 100000 << false << 0.0;
}

void TestCurveOvershoot::records()
{
    QFETCH(SplineCoefficients, record);
    QFETCH(int, endSpeed);
    QFETCH(bool, found);
    QFETCH(double, extreme);

    const QVector<CurvePoint> points = pts({{0, int(record.c0)}, {10, endSpeed}});
    const QVector<SplineCoefficients> records{record,
                                              SplineCoefficients{double(endSpeed), 0, 0, 0}};
    const QVector<CurveOvershoot> result = findOvershoots(points, records);
    QCOMPARE(!result.isEmpty(), found);
    if (found) {
        QCOMPARE(result.first().fromDuty, 0);
        QCOMPARE(result.first().toDuty, 10);
        QVERIFY2(qAbs(result.first().extreme - extreme) < 1e-6,
                 qPrintable(QString::number(result.first().extreme)));
    }
}

QTEST_APPLESS_MAIN(TestCurveOvershoot)
#include "tst_curveovershoot.moc"
