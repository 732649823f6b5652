#pragma once

#include "painttextcache.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class StatusSeries;

// The status polls over time, painted: the current speed as a line and the
// maximum as a dashed one above a small plot of the temperature (left axis)
// and the supply voltage (right axis), the last 1, 10 or 60 minutes up to the
// newest poll, times as the clock shows them. A reading is joined to the one
// before only where the series joins them, so a silent or lost device leaves
// the lines open. Hovering shows the nearest poll's values.
//
// It paints only when it is seen and something changed: a poll that arrives
// while it is hidden or paused costs nothing but the accessible description.
class StatusChart : public QWidget
{
    Q_OBJECT

public:
    enum Appearance
    {
        FollowDesktop,
        Light,
        Dark,
    };

    // The colours are fixed here, as the other widgets fix theirs.
    explicit StatusChart(QWidget *parent = nullptr, Appearance appearance = FollowDesktop);

    // Not owned; the owner keeps it alive for the chart's lifetime.
    void setSeries(const StatusSeries *series);
    // The series has a new poll or gap at its end.
    void pollArrived();

    void setSpanMinutes(int minutes);
    int spanMinutes() const { return m_spanMinutes; }
    // Paused, the view stays on the polls it showed; recording goes on.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }

    // Where the plots sit, and where a poll's values are drawn.
    QRectF speedArea() const;
    QRectF boardArea() const;
    // Within it, the temperature's half and the voltage's.
    QRectF temperatureArea() const;
    QRectF voltageArea() const;
    // The time at the right edge (the newest poll, or where the view was
    // paused) and at the left.
    qint64 viewEnd() const;
    qint64 viewStart() const;
    QPointF speedPosition(qint64 msecs, double rpm) const;
    double timeX(qint64 msecs) const;
    // The top of the speed scale in rpm.
    int speedCeiling() const;
    // The series index of the poll under the mouse, -1 for none.
    int hoveredIndex() const { return m_hovered; }

    QColor currentColor() const { return m_current; }
    QColor maximumColor() const { return m_maximum; }
    QColor temperatureColor() const { return m_temperature; }
    QColor voltageColor() const { return m_voltage; }
    QColor backgroundColor() const { return m_background; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Range
    {
        double low = 0;
        double high = 1;
    };

    void retranslate();
    void describeLatest();
    int firstVisible() const;
    void boardRanges(Range *degrees, Range *volts) const;
    double rangeY(const QRectF &area, const Range &range, double value) const;
    void paintFrame(QPainter &painter, const QRectF &area) const;
    void paintSpeedAxis(QPainter &painter) const;
    void paintBoardAxes(QPainter &painter, const Range &degrees, const Range &volts) const;
    void paintTimeAxis(QPainter &painter) const;
    void paintGaps(QPainter &painter) const;
    template <typename Value> void paintLine(QPainter &painter, const QPen &pen, Value value) const;
    void paintHover(QPainter &painter, const Range &degrees, const Range &volts) const;
    int nearestIndex(double x) const;
    void followMouse();
    void measureMargins() const;

    const StatusSeries *m_series = nullptr;
    int m_spanMinutes = 10;
    bool m_paused = false;
    qint64 m_pausedEnd = 0;
    int m_hovered = -1;
    // Where the mouse is over the chart, -1 when it is not.
    double m_mouseX = -1;
    QColor m_background;
    QColor m_plot;
    QColor m_foreground;
    QColor m_grid;
    QColor m_current;
    QColor m_maximum;
    QColor m_temperature;
    QColor m_voltage;
    QColor m_gap;
    mutable QFont m_marginFont;
    mutable int m_marginDpi = 0;
    mutable double m_leftMargin = 0;
    mutable double m_rightMargin = 0;
    mutable bool m_marginsMeasured = false;
    // The axes' labels, the same at nearly every repaint.
    mutable PaintTextCache m_labels;
};
