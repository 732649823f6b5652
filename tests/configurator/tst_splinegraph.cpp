#include "appearance.h"
#include "qmaterialicon.h"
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

// A flat curve at 2000 rpm in a 400 x 300 window; the scale tops at 3000 rpm.
// The margin is sampled in the corner, the plot area halfway between the
// first two grid lines, and the curve halfway between two points.
Colours renderFlatCurve(SplineGraph &graph)
{
    graph.resize(400, 300);
    graph.setPoints(pts({{0, 2000}, {100, 2000}}));
    graph.setCoefficients({SplineCoefficients{2000, 0, 0, 0}, SplineCoefficients{2000, 0, 0, 0}});
    const QImage image = graph.grab().toImage();
    return {image.pixel(1, 1), image.pixel(graph.position(5, 500).toPoint()),
            image.pixel(graph.position(55, 2000).toPoint())};
}

bool nearColour(QRgb pixel, const QColor &colour, int tolerance = 40)
{
    const QColor p(pixel);
    return qAbs(p.red() - colour.red()) <= tolerance &&
           qAbs(p.green() - colour.green()) <= tolerance &&
           qAbs(p.blue() - colour.blue()) <= tolerance;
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
    void overshootIsClippedAndMarked_data();
    void overshootIsClippedAndMarked();
    void pointsAndTitles();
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

void TestSplineGraph::overshootIsClippedAndMarked_data()
{
    QTest::addColumn<QVector<CurvePoint>>("points");
    QTest::addColumn<int>("fromDuty");
    QTest::addColumn<int>("toDuty");
    QTest::addColumn<bool>("below");

    QTest::newRow("dips below standstill")
        << pts({{0, 100000}, {10, 0}, {30, 0}, {100, 0}}) << 10 << 30 << true;
    QTest::newRow("rises past the top")
        << pts({{0, 0}, {10, 100000}, {20, 100000}, {100, 100000}}) << 10 << 20 << false;
    QTest::newRow("stays in range") << pts({{0, 0}, {50, 3000}, {100, 4000}}) << 0 << 0 << false;
}

void TestSplineGraph::overshootIsClippedAndMarked()
{
    QFETCH(QVector<CurvePoint>, points);
    QFETCH(int, fromDuty);
    QFETCH(int, toDuty);
    QFETCH(bool, below);

    bool ok = false;
    const QVector<SplineCoefficients> rec = computeSpline(points, &ok);
    QVERIFY(ok);
    SplineGraph graph;
    graph.resize(600, 400);
    graph.setPoints(points);
    graph.setCoefficients(rec);
    const QVector<QPair<double, double>> stretches = graph.markedStretches();
    if (fromDuty == toDuty) {
        QVERIFY(stretches.isEmpty());
        return;
    }
    QCOMPARE(stretches.size(), 1);
    const double start = stretches.first().first;
    const double end = stretches.first().second;
    QVERIFY2(start > fromDuty && end < toDuty && start < end,
             qPrintable(QStringLiteral("%1..%2").arg(start).arg(end)));
    // Just inside the stretch the curve is out of range, just outside it is not.
    const auto out = [&](double d) {
        const double v = graph.evaluate(d);
        return below ? v < -0.5 : v > 100000.5;
    };
    QVERIFY(out(start + 0.05) && out(end - 0.05));
    QVERIFY(!out(start - 0.05) && !out(end + 0.05));

    const QImage image = graph.grab().toImage();
    const QRectF plot = graph.plotArea();
    const QColor warning = QMaterialIcon::instance()->color(QMaterialIcon::Error);
    // A quarter into the stretch: away from the duty labels at every 10 %.
    const int x = qRound(graph.position(start + (end - start) / 4, 0).x());
    // The band tints the plot over the stretch, not beside it.
    const int quietY = qRound(plot.top() + plot.height() * (below ? 0.3 : 0.7));
    const QColor tinted(image.pixel(x, quietY));
    const QColor plain(image.pixel(qRound(graph.position(fromDuty / 2.0 + 45, 0).x()), quietY));
    QVERIFY2(tinted != plain && tinted.red() > tinted.blue(), qPrintable(tinted.name()));
    // The curve runs along the clipped edge in the warning colour and not on
    // past it: beyond the edge lies the margin.
    const int edgeY = qRound(below ? plot.bottom() - 1 : plot.top() + 1);
    QVERIFY2(nearColour(image.pixel(x, edgeY), warning, 60),
             qPrintable(QColor(image.pixel(x, edgeY)).name()));
    const int beyondY = below ? qCeil(plot.bottom()) + 2 : qFloor(plot.top()) - 2;
    QCOMPARE(QColor(image.pixel(x, beyondY)), QColor(image.pixel(1, 1)));
}

// How far a point's marker may reach past the plot's edge.
constexpr int kMarkerReach = 5;

void TestSplineGraph::pointsAndTitles()
{
    SplineGraph graph;
    QCOMPARE(graph.windowTitle(), QStringLiteral("Curve Preview"));
    graph.resize(400, 300);
    const QVector<CurvePoint> points = pts({{20, 1000}, {60, 2500}, {90, 2000}});
    bool ok = false;
    graph.setPoints(points);
    graph.setCoefficients(computeSpline(points, &ok));
    QVERIFY(ok);
    const QImage image = graph.grab().toImage();
    // A point's marker is wider than the curve through it.
    const QColor ink = isDarkTheme() ? Qt::white : Qt::black;
    for (const CurvePoint &p : points) {
        const QPoint at = graph.position(p.duty, p.speed).toPoint();
        for (const QPoint &offset : {QPoint(0, -2), QPoint(0, 2), QPoint(-2, 0), QPoint(2, 0)})
            QVERIFY2(nearColour(image.pixel(at + offset), ink, 90),
                     qPrintable(QStringLiteral("%1 %2").arg(p.duty).arg(p.speed)));
    }
    // The plot carries no text: the 10-pixel margin around it stays empty.
    // The scale is told in the tool tip instead.
    const QRectF plot = graph.plotArea();
    QCOMPARE(plot, QRectF(10, 10, 380, 280));
    const QRgb background = image.pixel(1, 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!plot.adjusted(-kMarkerReach, -kMarkerReach, kMarkerReach, kMarkerReach)
                     .contains(x, y))
                QCOMPARE(image.pixel(x, y), background);
    QVERIFY2(graph.toolTip().contains(QLatin1String("4000 rpm")), qPrintable(graph.toolTip()));
}

QTEST_MAIN(TestSplineGraph)
#include "tst_splinegraph.moc"
