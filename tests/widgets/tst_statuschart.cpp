#include "statuschart.h"
#include "statusseries.h"

#include <QAccessible>
#include <QtTest>

namespace {
constexpr qint64 kStart = 1797266700000LL;

StatusSeries::Poll reading(int second, quint32 current, quint32 maximum = 6000,
                           quint32 degrees = 30, quint32 millivolts = 12000)
{
    StatusSeries::Poll poll;
    poll.msecs = kStart + second * 1000LL;
    poll.hasCurrent = poll.hasMax = poll.hasBoard = true;
    poll.currentRpm = current;
    poll.maxRpm = maximum;
    poll.degrees = degrees;
    poll.millivolts = millivolts;
    return poll;
}

bool near(QRgb pixel, const QColor &color)
{
    return std::abs(qRed(pixel) - color.red()) + std::abs(qGreen(pixel) - color.green()) +
               std::abs(qBlue(pixel) - color.blue()) <
           60;
}

// Whether `color` is painted within `radius` pixels of `at`.
bool paintedNear(const QImage &image, const QPointF &at, const QColor &color, int radius = 2)
{
    const QPoint centre = at.toPoint();
    for (int dx = -radius; dx <= radius; ++dx) {
        for (int dy = -radius; dy <= radius; ++dy) {
            const QPoint p = centre + QPoint(dx, dy);
            if (image.rect().contains(p) && near(image.pixel(p), color))
                return true;
        }
    }
    return false;
}

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
} // namespace

// The chart painted offscreen from known series: the lines pass through the
// readings, stay open across a silent device and a stop in polling, and the
// chart paints only when there is something new to see.
class TestStatusChart : public QObject
{
    Q_OBJECT

private slots:
    void linesWhereTheReadingsAre_data();
    void linesWhereTheReadingsAre();
    void pausedViewStaysPut();
    void axesFollowTheFont();
    void paintsOnlyWhenSeenAndNew();
    void hoverAndDescriptionGiveTheValues();
};

void TestStatusChart::linesWhereTheReadingsAre_data()
{
    QTest::addColumn<int>("appearance");
    QTest::newRow("light") << int(StatusChart::Light);
    QTest::newRow("dark") << int(StatusChart::Dark);
}

void TestStatusChart::linesWhereTheReadingsAre()
{
    QFETCH(int, appearance);
    StatusSeries series;
    // 0-20 s steady at 3000 rpm, silent at 22 s, back from 40 s at 4000 rpm
    // and a lone reading after polling had stopped for 10 s.
    for (int s = 0; s <= 20; s += 2)
        series.append(reading(s, 3000));
    series.appendGap(kStart + 22000, StatusSeries::Silent);
    for (int s = 40; s <= 48; s += 2)
        series.append(reading(s, 4000, 6000, 30, 12000));
    series.append(reading(58, 5000));

    StatusChart chart(nullptr, StatusChart::Appearance(appearance));
    chart.resize(640, 400);
    chart.setSeries(&series);
    chart.setSpanMinutes(1);
    const QImage image = chart.grab().toImage();

    QCOMPARE(chart.viewEnd(), kStart + 58000);
    QCOMPARE(chart.viewStart(), kStart - 2000);
    QVERIFY(near(image.pixel(1, 1), chart.backgroundColor()));
    const QColor current = chart.currentColor();
    // On the line between joined readings, and at each reading.
    for (const int ms : {1000, 9000, 19000, 43000})
        QVERIFY2(
            paintedNear(image, chart.speedPosition(kStart + ms, ms < 22000 ? 3000 : 4000), current),
            qPrintable(QString::number(ms)));
    // The lone reading is a dot of its own.
    QVERIFY(paintedNear(image, chart.speedPosition(kStart + 58000, 5000), current, 1));
    // Nothing across the silence, nor across the stop in polling, nor from
    // the last steady reading to the lone one.
    for (const int ms : {25000, 31000, 37000, 53000}) {
        for (const int rpm : {3000, 3500, 4000, 4500})
            QVERIFY2(!paintedNear(image, chart.speedPosition(kStart + ms, rpm), current, 3),
                     qPrintable(QStringLiteral("%1 ms, %2 rpm").arg(ms).arg(rpm)));
    }
    // The maximum is dashed: some of its stretch is painted. Within a pixel:
    // a 1.5 px line whose centre falls near a pixel's edge is drawn mostly in
    // the row beside the one its centre rounds to (the axes' text, and so
    // where 6000 rpm falls, differs between font versions).
    bool maximum = false;
    for (int ms = 2000; ms < 18000 && !maximum; ms += 250)
        maximum =
            paintedNear(image, chart.speedPosition(kStart + ms, 6000), chart.maximumColor(), 1);
    QVERIFY(maximum);
    // Temperature and voltage in their own plot below the speeds, each in
    // its half, where their values put them.
    QVERIFY(chart.boardArea().top() > chart.speedArea().bottom());
    const QRectF upper = chart.temperatureArea();
    const QRectF lower = chart.voltageArea();
    QVERIFY(upper.bottom() < lower.top());
    const double x = chart.timeX(kStart + 5000);
    // 30 °C on a scale of 25 to 35, 12 V on one of 11 to 13: the middles.
    QVERIFY(paintedNear(image, QPointF(x, upper.center().y()), chart.temperatureColor()));
    QVERIFY(paintedNear(image, QPointF(x, lower.center().y()), chart.voltageColor()));
    QVERIFY(!paintedNear(image, QPointF(x, lower.center().y()), chart.temperatureColor(), 4));
}

// The axes' labels set the plot's margins: a larger font, set after the
// chart has been painted, moves the plot, and the lines follow it.
void TestStatusChart::axesFollowTheFont()
{
    StatusSeries series;
    for (int s = 0; s <= 20; s += 2)
        series.append(reading(s, 3000));
    StatusChart chart(nullptr, StatusChart::Light);
    chart.resize(640, 400);
    chart.setSeries(&series);
    chart.setSpanMinutes(1);
    chart.grab();
    const double before = chart.speedArea().left();

    QFont larger = chart.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    chart.setFont(larger);
    const QImage image = chart.grab().toImage();
    QVERIFY2(chart.speedArea().left() > before + 10,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(chart.speedArea().left())));
    for (const int ms : {3000, 11000})
        QVERIFY2(paintedNear(image, chart.speedPosition(kStart + ms, 3000), chart.currentColor()),
                 qPrintable(QString::number(ms)));
}

void TestStatusChart::pausedViewStaysPut()
{
    StatusSeries series;
    series.append(reading(0, 1000));
    series.append(reading(2, 1000));
    StatusChart chart(nullptr, StatusChart::Light);
    chart.setSeries(&series);
    chart.setPaused(true);
    series.append(reading(4, 2000));
    chart.pollArrived();
    QCOMPARE(chart.viewEnd(), kStart + 2000);
    chart.setPaused(false);
    QCOMPARE(chart.viewEnd(), kStart + 4000);
    QCOMPARE(chart.viewStart(), kStart + 4000 - 10 * 60 * 1000);
}

void TestStatusChart::paintsOnlyWhenSeenAndNew()
{
    StatusSeries series;
    series.append(reading(0, 1000));
    StatusChart chart(nullptr, StatusChart::Light);
    chart.setSeries(&series);
    PaintCounter counter;
    chart.installEventFilter(&counter);

    series.append(reading(2, 1000));
    chart.pollArrived();
    QTest::qWait(50);
    QCOMPARE(counter.paints, 0); // hidden

    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QTRY_VERIFY(counter.paints > 0);
    QTest::qWait(50);
    const int shown = counter.paints;
    QTest::qWait(300);
    QCOMPARE(counter.paints, shown); // nothing new, nothing painted

    series.append(reading(4, 1000));
    chart.pollArrived();
    QTRY_COMPARE(counter.paints, shown + 1);

    // Paused, the view does not change: neither pausing nor a poll repaints.
    chart.setPaused(true);
    series.append(reading(6, 1000));
    chart.pollArrived();
    QTest::qWait(100);
    QCOMPARE(counter.paints, shown + 1);
    chart.setPaused(false);
    QTRY_COMPARE(counter.paints, shown + 2);
}

void TestStatusChart::hoverAndDescriptionGiveTheValues()
{
    StatusSeries series;
    StatusChart chart(nullptr, StatusChart::Light);
    chart.setSeries(&series);
    QCOMPARE(chart.accessibleDescription(), QStringLiteral("No polls recorded yet"));
    series.append(reading(0, 1111, 6000, 31, 11950));
    series.append(reading(2, 2222, 6000, 32, 12050));
    chart.pollArrived();
    const QString description = chart.accessibleDescription();
    QVERIFY2(description.contains(QStringLiteral("2222 rpm")) &&
                 description.contains(QStringLiteral("6000 rpm")) &&
                 description.contains(QStringLiteral("32 °C")) &&
                 description.contains(QStringLiteral("12.05 V")),
             qPrintable(description));
    QVERIFY(!chart.accessibleName().isEmpty());
    series.appendGap(kStart + 3000, StatusSeries::Silent);
    chart.pollArrived();
    QVERIFY2(chart.accessibleDescription().contains(QStringLiteral("No answer since")),
             qPrintable(chart.accessibleDescription()));

    chart.resize(640, 400);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const QPointF first = chart.speedPosition(kStart, 1111);
    QTest::mouseMove(&chart, first.toPoint());
    QTRY_COMPARE(chart.hoveredIndex(), 0);
    // A new poll leaves the mouse on the poll under it.
    series.append(reading(4, 3333));
    chart.pollArrived();
    QCOMPARE(chart.hoveredIndex(), 0);
    // The gap is no poll to show: the nearest reading is.
    QTest::mouseMove(&chart, chart.speedPosition(kStart + 3000, 1).toPoint());
    QTRY_COMPARE(chart.hoveredIndex(), 1);
}

QTEST_MAIN(TestStatusChart)
#include "tst_statuschart.moc"
