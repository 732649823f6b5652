#include "appearance.h"
#include "splinecurve.h"
#include "splinegraph.h"
#include "curvepoints.h"

#include <QImage>
#include <QPointer>
#include <QSettings>
#include <QtTest>

namespace {

struct Colours
{
    QRgb margin;
    QRgb plot;
    QRgb curve;
};

// A flat curve at 2000 rpm in a 400 x 300 window: the plot area is 380 x 280
// from (10, 10); the scale tops at 3000 rpm, so the dots run along y = 10 +
// 280 / 3 and cover the pixel row 103 completely. (20, 30) lies away from the
// axes, the grid and the curve.
Colours renderFlatCurve(SplineGraph &graph)
{
    graph.resize(400, 300);
    graph.setPoints(pts({{0, 2000}, {100, 2000}}));
    graph.setCoefficients({SplineCoefficients{2000, 0, 0, 0}, SplineCoefficients{2000, 0, 0, 0}});
    const QImage image = graph.grab().toImage();
    return {image.pixel(3, 3), image.pixel(20, 30), image.pixel(200, 103)};
}
} // namespace

class TestSplineGraph : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ceilingAndGrid_data();
    void ceilingAndGrid();
    void evaluateOutsideAndAtPoints();
    void evaluateFollowsSegments();
    void evaluateWithoutPoints();
    void escapeAndCloseOnlyHide();
    void coloursFollowAppearanceAtConstruction();
};

void TestSplineGraph::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Vorlan2Tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_splinegraph"));
}

void TestSplineGraph::ceilingAndGrid_data()
{
    QTest::addColumn<QVector<CurvePoint>>("points");
    QTest::addColumn<int>("ceiling");
    QTest::addColumn<int>("step");

    QTest::newRow("4200") << pts({{0, 100}, {60, 4200}, {100, 1000}}) << 5000 << 1000;
    QTest::newRow("12000") << pts({{0, 12000}, {100, 500}}) << 13000 << 1300;
    QTest::newRow("3000") << pts({{0, 3000}, {100, 0}}) << 4000 << 1000;
    QTest::newRow("3499") << pts({{0, 3499}, {100, 3498}}) << 4000 << 1000;
    QTest::newRow("3500") << pts({{0, 3500}, {100, 0}}) << 5000 << 1000;
    QTest::newRow("all zero") << pts({{0, 0}, {100, 0}}) << 1000 << 1000;
    QTest::newRow("ceiling 10000") << pts({{0, 9499}, {50, 8000}}) << 10000 << 1000;
    QTest::newRow("ceiling 11000") << pts({{0, 9500}, {50, 8000}}) << 11000 << 1100;
    QTest::newRow("100000") << pts({{0, 5}, {100, 100000}}) << 101000 << 10100;
    // Below any real curve, but the scale must stay positive to be drawable.
    QTest::newRow("negative speed") << pts({{0, -1000}, {100, -600}}) << 1000 << 1000;
}

void TestSplineGraph::ceilingAndGrid()
{
    QFETCH(QVector<CurvePoint>, points);
    QFETCH(int, ceiling);
    QFETCH(int, step);

    SplineGraph graph;
    graph.setPoints(points);
    QCOMPARE(graph.speedCeiling(), ceiling);
    QCOMPARE(graph.speedGridStep(), step);
    // Painting any of these scales must work (no division by zero, no endless grid loop).
    graph.resize(200, 150);
    QVERIFY(!graph.grab().isNull());
}

void TestSplineGraph::evaluateOutsideAndAtPoints()
{
    const QVector<CurvePoint> points = pts({{20, 1000}, {45, 4100}, {70, 2500}, {90, 6000}});
    bool ok = false;
    const QVector<SplineCoefficients> rec = computeSpline(points, &ok);
    QVERIFY(ok);

    SplineGraph graph;
    graph.setPoints(points);
    graph.setCoefficients(rec);

    // Flat to the left of the first and to the right of the last point.
    for (double x : {0.0, 5.5, 19.999, 20.0})
        QCOMPARE(graph.evaluate(x), 1000.0);
    for (double x : {90.0, 90.001, 95.0, 100.0})
        QCOMPARE(graph.evaluate(x), 6000.0);
    // Through every point, and continuous across the inner points.
    for (const CurvePoint &p : points) {
        QVERIFY(qAbs(graph.evaluate(p.duty) - p.speed) < 1e-9);
        QVERIFY(qAbs(graph.evaluate(p.duty - 1e-7) - p.speed) < 1e-3);
        QVERIFY(qAbs(graph.evaluate(p.duty + 1e-7) - p.speed) < 1e-3);
    }
}

// Hand-made records that do not join up, so the segment that is used shows.
void TestSplineGraph::evaluateFollowsSegments()
{
    SplineGraph graph;
    graph.setPoints(pts({{10, 100}, {30, 300}, {60, 600}}));
    graph.setCoefficients({SplineCoefficients{1000, 1, 0.5, 0.25},
                           SplineCoefficients{7000, -2, 0, 0.01}, SplineCoefficients{5, 5, 5, 5}});

    // A duty equal to an inner point's duty takes the constant term of the
    // segment that starts there.
    QCOMPARE(graph.evaluate(30.0), 7000.0);
    QCOMPARE(graph.evaluate(12.0), 1000 + 2 + 0.5 * 4 + 0.25 * 8);
    QCOMPARE(graph.evaluate(29.5), 1000 + 19.5 + 0.5 * 19.5 * 19.5 + 0.25 * 19.5 * 19.5 * 19.5);
    QCOMPARE(graph.evaluate(40.0), 7000 - 20 + 0.01 * 1000);
    // The last record is never evaluated: the ends are the points' speeds.
    QCOMPARE(graph.evaluate(60.0), 600.0);
    QCOMPARE(graph.evaluate(10.0), 100.0);
}

void TestSplineGraph::evaluateWithoutPoints()
{
    SplineGraph graph;
    QCOMPARE(graph.evaluate(50.0), 0.0);
    graph.resize(120, 90);
    QVERIFY(!graph.grab().isNull());
}

void TestSplineGraph::escapeAndCloseOnlyHide()
{
    QWidget window;
    QPointer<SplineGraph> graph = new SplineGraph(&window, Qt::Window);
    QVERIFY(graph->isWindow());
    graph->resize(400, 300);
    graph->show();
    QVERIFY(QTest::qWaitForWindowExposed(graph));

    QTest::keyRelease(graph, Qt::Key_A);
    QVERIFY(graph->isVisible());
    QTest::keyRelease(graph, Qt::Key_Escape);
    QVERIFY(graph);
    QVERIFY(graph->isHidden());

    graph->show();
    QVERIFY(graph->isVisible());
    // The close request is refused; the window is hidden, not destroyed.
    QVERIFY(!graph->close());
    QVERIFY(graph);
    QVERIFY(graph->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(graph);

    graph->show();
    QVERIFY(graph->isVisible());
}

void TestSplineGraph::coloursFollowAppearanceAtConstruction()
{
    QVERIFY(!isDarkTheme());
    SplineGraph light;
    const Colours l = renderFlatCurve(light);
    QCOMPARE(QColor(l.margin), QColor(Qt::white));
    QCOMPARE(QColor(l.plot), QColor(QStringLiteral("#ededed")));
    QCOMPARE(QColor(l.curve), QColor(Qt::black));

    QSettings().setValue(QStringLiteral("test/dark"), true);
    QVERIFY(setupAppearance(nullptr, QStringLiteral("test/dark")));
    QVERIFY(isDarkTheme());

    SplineGraph dark;
    const Colours d = renderFlatCurve(dark);
    QCOMPARE(QColor(d.margin), QColor(Qt::black));
    QCOMPARE(QColor(d.plot), QColor(QStringLiteral("#343434")));
    QCOMPARE(QColor(d.curve), QColor(Qt::white));

    // A graph built before the change keeps its colours.
    const Colours again = renderFlatCurve(light);
    QCOMPARE(QColor(again.margin), QColor(Qt::white));
    QCOMPARE(QColor(again.curve), QColor(Qt::black));
}

QTEST_MAIN(TestSplineGraph)
#include "tst_splinegraph.moc"
