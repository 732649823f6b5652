/*
 * Paints a series of timed polls as two stacked plots over one time axis: speeds above,
 * temperature and voltage below. viewEnd() and viewStart() define the visible window, and the
 * scales, lines, gap marks and hover search all derive from it, so pausing needs to freeze only
 * the end. New polls, span changes and mouse moves update the hovered index and request a repaint;
 * paintEvent() then computes the geometry and scales afresh from the series. The series is reached
 * through a pointer and read in time order, starting at firstVisible() and stopping past the end.
 * A text description for accessibility is kept up to date separately, even while the picture
 * stands still.
 */
#include "statuschart.h"

#include "appearance.h"
#include "statusseries.h"

#include <QDateTime>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
constexpr int kPad = 6;
// The speed plot's part of the height both plots share: of 200 pixels it gets 136 and the lower
// plot 64.
constexpr double kSpeedShare = 0.68;
constexpr double kDotRadius = 2.0;
constexpr int kSpeedGridLines = 4;

QPen makePen(const QColor &color, double width, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(color, width, style, Qt::FlatCap, Qt::RoundJoin);
    // A cosmetic pen keeps its width in pixels whatever transformation the painter has.
    pen.setCosmetic(true);
    return pen;
}

// The next value up of the form 1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6 or 8 times a
// power of ten: a scale top that reads well and wastes little room.
double niceCeiling(double value)
{
    // The logarithm below has no finite value for 0 and none at all for negative numbers.
    if (value <= 0)
        return 1;
    // For 3150 the magnitude is 1000; the step 3 gives 3000, which is too low, so the result is
    // 4000.
    const double magnitude = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0}) {
        // The small tolerance keeps a value that already is a round step from moving to the next
        // one through a rounding error.
        if (step * magnitude >= value - 1e-9)
            return step * magnitude;
    }
    return 10 * magnitude;
}

qint64 tickStepMs(int spanMinutes)
{
    // Keeps the number of ticks small: a span of 1 minute has steps of 10 seconds, 10 minutes has
    // steps of 2 minutes, and an hour has steps of 10 minutes.
    if (spanMinutes <= 1)
        return 10 * 1000;
    if (spanMinutes <= 10)
        return 2 * 60 * 1000;
    return 10 * 60 * 1000;
}

QString clockText(qint64 msecs, bool seconds)
{
    return QDateTime::fromMSecsSinceEpoch(msecs).time().toString(
        seconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

QString voltsText(quint32 millivolts)
{
    // Two decimals of a volt, so 12040 becomes "12.04".
    return QString::number(millivolts / 1000.0, 'f', 2);
}
} // namespace

StatusChart::StatusChart(QWidget *parent, Appearance appearance) : QWidget(parent)
{
    // The desktop's theme is asked once, here; the colours chosen below stay for the life of the
    // widget.
    const bool dark = appearance == Dark || (appearance == FollowDesktop && isDarkTheme());
    // Each colour in the light and in the dark appearance, side by side.
    const struct
    {
        // A pointer to member lets one loop assign every colour, so a new colour needs just a row
        // in the table.
        QColor StatusChart::*member;
        QRgb light;
        QRgb dark;
    } colors[] = {
        {&StatusChart::m_background, 0xffffff, 0x000000},
        {&StatusChart::m_plot, 0xf3f3f3, 0x1e1e1e},
        {&StatusChart::m_foreground, 0x000000, 0xffffff},
        {&StatusChart::m_current, 0x1565c0, 0x64b5f6},
        {&StatusChart::m_maximum, 0x707070, 0xbdbdbd},
        {&StatusChart::m_temperature, 0xd84315, 0xffab40},
        {&StatusChart::m_voltage, 0x2e7d32, 0x81c784},
        {&StatusChart::m_gap, 0xc62828, 0xef5350},
    };
    // QColor built from a QRgb ignores the alpha byte, so these values without one are still
    // opaque.
    for (const auto &color : colors)
        this->*color.member = QColor(dark ? color.dark : color.light);
    // Derived from the foreground, so it has to follow the loop that sets it.
    m_grid = m_foreground;
    m_grid.setAlpha(50);
    // Without tracking, move events would arrive only while a mouse button is held, and hovering
    // would show nothing.
    setMouseTracking(true);
    setMinimumSize(320, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    retranslate();
}

void StatusChart::retranslate()
{
    setAccessibleName(tr("Fan speed history"));
    describeLatest();
}

void StatusChart::changeEvent(QEvent *event)
{
    // The accessible texts are stored translated and must be built again; the painted ones go
    // through tr() on every paint.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void StatusChart::setSeries(const StatusSeries *series)
{
    // The polls are not copied, so the series must stay alive for as long as it is set here. Null
    // is allowed and leaves empty axes.
    m_series = series;
    // The index belonged to the previous series and may point to a different poll, or to none, in
    // the new one.
    m_hovered = -1;
    describeLatest();
    update();
}

void StatusChart::pollArrived()
{
    // Done even when hidden or paused: pausing holds the picture, while the description keeps
    // telling the newest values.
    describeLatest();
    if (isVisible() && !m_paused) {
        // The mouse stays where it is; the poll under it may have moved on.
        followMouse();
        update();
    }
}

void StatusChart::followMouse()
{
    // A negative position means that the mouse is not over the chart.
    m_hovered = m_mouseX < 0 ? -1 : nearestIndex(m_mouseX);
}

void StatusChart::setSpanMinutes(int minutes)
{
    // At least one minute, because timeX() divides by the span.
    m_spanMinutes = std::max(1, minutes);
    followMouse();
    update();
}

void StatusChart::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    // Must be read before m_paused is set: from then on viewEnd() returns m_pausedEnd itself,
    // which would still hold the end of an earlier pause.
    if (paused)
        m_pausedEnd = viewEnd();
    m_paused = paused;
    // Paused, the picture stays as it is; resumed, it catches up.
    if (!paused) {
        followMouse();
        update();
    }
}

// What a screen reader says about the chart: the newest values, and whether
// the device has been heard from since.
void StatusChart::describeLatest()
{
    // The newest entry that is a reading, which may lie before the newest entry of the series.
    const StatusSeries::Poll *latest = m_series ? m_series->lastReading() : nullptr;
    if (!latest) {
        setAccessibleDescription(tr("No polls recorded yet"));
        return;
    }
    const QString none = QStringLiteral("-");
    // A value the poll did not carry appears as a dash. Temperature and voltage depend on the same
    // flag, so they are present or absent together.
    QString text = tr("Latest poll at %1: current speed %2 rpm, maximum %3 rpm, %4 °C, %5 V")
                       .arg(clockText(latest->msecs, true),
                            latest->hasCurrent ? QString::number(latest->currentRpm) : none,
                            latest->hasMax ? QString::number(latest->maxRpm) : none,
                            latest->hasBoard ? QString::number(latest->degrees) : none,
                            latest->hasBoard ? voltsText(latest->millivolts) : none);
    const StatusSeries::Poll &last = m_series->last();
    if (last.kind != StatusSeries::Reading)
        text += QLatin1Char(' ') + tr("No answer since %1.").arg(clockText(last.msecs, true));
    setAccessibleDescription(text);
}

qint64 StatusChart::viewEnd() const
{
    // Running, the window ends at the newest entry of any kind and not at the current time, so it
    // moves only when the series grows. The clock serves only when there is no entry to go by.
    if (m_paused)
        return m_pausedEnd;
    if (m_series && !m_series->isEmpty())
        return m_series->last().msecs;
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 StatusChart::viewStart() const
{
    // Widened before multiplying: as plain int the product would overflow from 35792 minutes on.
    return viewEnd() - qint64(m_spanMinutes) * 60 * 1000;
}

// Every point of every line asks where its time lies, and so for the plot's
// margins: measured once per font, since measuring a text lays it out anew
// (two layouts per point made a repaint of ten minutes of polls cost tens of
// milliseconds).
void StatusChart::measureMargins() const
{
    // Text widths follow the screen's resolution as well as the font.
    if (m_marginsMeasured && m_marginFont == font() && m_marginDpi == logicalDpiX())
        return;
    // Emptied together with the margins, since a change of font or resolution makes earlier text
    // layouts unfit.
    m_labels.clear();
    const QFontMetrics fm = fontMetrics();
    // Room for a six-digit speed on the left and for a voltage such as 12.5 on the right, with
    // padding on both sides of the text.
    m_leftMargin = fm.horizontalAdvance(QStringLiteral("100000")) + 2 * kPad;
    m_rightMargin = fm.horizontalAdvance(QStringLiteral("00.0")) + 2 * kPad;
    m_marginFont = font();
    m_marginDpi = logicalDpiX();
    m_marginsMeasured = true;
}

QRectF StatusChart::speedArea() const
{
    // Every plot rectangle is derived from this one, so measuring here keeps the margins current
    // for all of them.
    measureMargins();
    const QFontMetrics fm = fontMetrics();
    const double left = m_leftMargin;
    const double right = m_rightMargin;
    const double top = fm.height() + kPad;
    const double bottom = fm.height() + 2 * kPad;
    const double between = fm.height() + kPad;
    // With a text height of 16 the reserved strips are 22, 28 and 22 pixels, so a widget 272 high
    // leaves 200 for the plots. The lower limit of 10 keeps the rectangles from turning inside out
    // in a tiny widget.
    const double plots = std::max(10.0, height() - top - bottom - between);
    return QRectF(left, top, std::max(10.0, width() - left - right), plots * kSpeedShare);
}

QRectF StatusChart::boardArea() const
{
    const QRectF speed = speedArea();
    const QFontMetrics fm = fontMetrics();
    const double top = speed.bottom() + fm.height() + kPad;
    // Works back from the speed plot's height to the remaining share: 136 * 0.32 / 0.68 is 64.
    const double height = speed.height() * (1 - kSpeedShare) / kSpeedShare;
    return QRectF(speed.left(), top, speed.width(), height);
}

double StatusChart::timeX(qint64 msecs) const
{
    const QRectF area = speedArea();
    const qint64 span = viewEnd() - viewStart();
    // With a span of 10 minutes on a plot 600 pixels wide, one second is one pixel, so a poll 60
    // seconds after the start lies 60 pixels from the left edge. Times outside the window give
    // positions outside the plot; nothing is clamped here.
    return area.left() + double(msecs - viewStart()) * area.width() / double(span);
}

QPointF StatusChart::speedPosition(qint64 msecs, double rpm) const
{
    const QRectF area = speedArea();
    // Widget coordinates grow downwards, so a higher speed is subtracted from the bottom edge.
    return QPointF(timeX(msecs), area.bottom() - rpm * area.height() / speedCeiling());
}

int StatusChart::firstVisible() const
{
    // Loops over the window begin at this index and break at the first poll past viewEnd(), which
    // relies on the polls being ordered by time.
    return m_series ? m_series->firstAtOrAfter(viewStart()) : 0;
}

int StatusChart::speedCeiling() const
{
    // A highest speed of 3000 becomes 3150 with the margin and 4000 after rounding up. Without any
    // speed in view the scale ends at 1000.
    double top = 0;
    if (m_series) {
        const qint64 end = viewEnd();
        for (int i = firstVisible(); i < m_series->size(); ++i) {
            const StatusSeries::Poll &poll = m_series->at(i);
            // While paused the series can hold polls newer than the window; counting them would
            // change the scale under a picture that should stand still.
            if (poll.msecs > end)
                break;
            if (poll.hasCurrent)
                top = std::max(top, double(poll.currentRpm));
            if (poll.hasMax)
                top = std::max(top, double(poll.maxRpm));
        }
    }
    // Room above the highest line, and never a scale of 0.
    // A reading near 2^32 rpm must not overflow the scale.
    return int(std::min(niceCeiling(std::max(1000.0, top * 1.05)), double(INT_MAX)));
}

// Scales that leave the readings in view a little room: temperatures on
// whole 5 °C, voltages on whole volts.
void StatusChart::boardRanges(Range *degrees, Range *volts) const
{
    // Index 0 is the temperature, index 1 the voltage. The limits start crossed over, so the first
    // reading replaces both and limits still crossed at the end mean there was none.
    double low[2] = {1e12, 1e12};
    double high[2] = {-1e12, -1e12};
    if (m_series) {
        const qint64 end = viewEnd();
        for (int i = firstVisible(); i < m_series->size(); ++i) {
            const StatusSeries::Poll &poll = m_series->at(i);
            if (poll.msecs > end)
                break;
            if (poll.kind != StatusSeries::Reading || !poll.hasBoard)
                continue;
            const double values[2] = {double(poll.degrees), poll.millivolts / 1000.0};
            for (int k = 0; k < 2; ++k) {
                low[k] = std::min(low[k], values[k]);
                high[k] = std::max(high[k], values[k]);
            }
        }
    }
    // Both pairs are filled together, so testing the temperature covers the voltage too. Otherwise
    // readings of 23 to 26 °C give a scale of 20 to 30, and a steady 12.1 V gives 11 to 13. The
    // margin added on each side keeps high above low even for a constant value, which rangeY()
    // needs for its division.
    if (low[0] > high[0]) {
        *degrees = {20, 30};
        *volts = {11, 13};
        return;
    }
    *degrees = {std::floor((low[0] - 1) / 5) * 5, std::ceil((high[0] + 1) / 5) * 5};
    *volts = {std::floor(low[1] - 0.5), std::ceil(high[1] + 0.5)};
}

double StatusChart::rangeY(const QRectF &area, const Range &range, double value) const
{
    // On a scale of 20 to 30, a value of 25 lands halfway up the area.
    return area.bottom() - (value - range.low) * area.height() / (range.high - range.low);
}

void StatusChart::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_background);
    painter.setRenderHint(QPainter::Antialiasing, true);
    Range degrees;
    Range volts;
    // Computed once and passed on, so the axis labels, the lines and the hover marks share the
    // same scales.
    boardRanges(&degrees, &volts);

    paintFrame(painter, speedArea());
    paintFrame(painter, boardArea());
    paintSpeedAxis(painter);
    paintBoardAxes(painter, degrees, volts);
    paintTimeAxis(painter);
    // The axes are drawn even without a series, but paintGaps() and paintLine() use the pointer
    // unchecked.
    if (!m_series)
        return;
    paintGaps(painter);

    const QRectF speed = speedArea();
    const QRectF board = boardArea();
    // Held for both lines, because speedCeiling() walks through all visible polls on each call.
    const double ceiling = speedCeiling();
    painter.save();
    // Wider than the plot by the radius of a dot, so that a lone reading at the very edge is not
    // cut in half.
    painter.setClipRect(speed.adjusted(-kDotRadius, -kDotRadius, kDotRadius, kDotRadius));
    // Drawn before the current speed, which therefore stays on top where the two lines meet. Each
    // function writes the height of a poll and returns whether the poll has the value; the height
    // is ignored if it has not.
    paintLine(painter, makePen(m_maximum, 1.5, Qt::DashLine),
              [&](const StatusSeries::Poll &p, double *y) {
                  *y = speed.bottom() - p.maxRpm * speed.height() / ceiling;
                  return p.hasMax;
              });
    paintLine(painter, makePen(m_current, 2.0), [&](const StatusSeries::Poll &p, double *y) {
        *y = speed.bottom() - p.currentRpm * speed.height() / ceiling;
        return p.hasCurrent;
    });
    painter.restore();
    painter.save();
    painter.setClipRect(board.adjusted(-kDotRadius, -kDotRadius, kDotRadius, kDotRadius));
    // Each line is scaled to its own half of the lower plot.
    const QRectF upper = temperatureArea();
    const QRectF lower = voltageArea();
    paintLine(painter, makePen(m_temperature, 2.0), [&](const StatusSeries::Poll &p, double *y) {
        *y = rangeY(upper, degrees, p.degrees);
        return p.hasBoard;
    });
    paintLine(painter, makePen(m_voltage, 2.0), [&](const StatusSeries::Poll &p, double *y) {
        *y = rangeY(lower, volts, p.millivolts / 1000.0);
        return p.hasBoard;
    });
    painter.restore();
    // Comes last and after the clip is restored, so the box covers the lines and is not cut off at
    // a plot's edge.
    paintHover(painter, degrees, volts);
}

void StatusChart::paintFrame(QPainter &painter, const QRectF &area) const
{
    painter.fillRect(area, m_plot);
    painter.setPen(makePen(m_grid, 1));
    // drawRect() fills with the current brush, which would cover the background just painted.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
}

void StatusChart::paintSpeedAxis(QPainter &painter) const
{
    const QRectF area = speedArea();
    const QFontMetrics fm = fontMetrics();
    const int ceiling = speedCeiling();
    // Five lines for four intervals: a ceiling of 4000 is labelled 0, 1000, 2000, 3000 and 4000.
    for (int line = 0; line <= kSpeedGridLines; ++line) {
        const double value = double(ceiling) * line / kSpeedGridLines;
        const double y = area.bottom() - value * area.height() / ceiling;
        painter.setPen(makePen(m_grid, 1));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(m_foreground);
        // Centred on its grid line and ending a little before the plot, so numbers of different
        // lengths line up at the right.
        const QRectF label(0, y - fm.height() / 2.0, area.left() - kPad, fm.height());
        m_labels.draw(painter, label, Qt::AlignRight | Qt::AlignVCenter,
                      QString::number(qRound(value)));
    }
    // The unit above its axis, and which line is which above the plot.
    m_labels.draw(painter, QRectF(0, 0, area.left() - kPad, area.top() - 2),
                  Qt::AlignRight | Qt::AlignBottom, tr("rpm"));
    const QString current = tr("current");
    const QString maximum = tr("maximum");
    const double sample = 18;
    // The legend is laid out from the right edge inwards, since the translated words differ in
    // width: first "maximum", then "current" to its left.
    double x = area.right() - m_labels.advance(font(), maximum) - sample - kPad;
    // A third of the ascent above the baseline puts the sample line at about the middle of the
    // small letters.
    const double y = area.top() - 2 - fm.descent() - fm.ascent() / 3.0;
    painter.setPen(makePen(m_maximum, 1.5, Qt::DashLine));
    painter.drawLine(QPointF(x, y), QPointF(x + sample, y));
    painter.setPen(m_foreground);
    m_labels.draw(painter, QPointF(x + sample + 3, area.top() - 2 - fm.descent()), maximum);
    // Moves left by the second word and its sample, leaving a gap before the first pair.
    x -= m_labels.advance(font(), current) + sample + 3 * kPad;
    painter.setPen(makePen(m_current, 2.0));
    painter.drawLine(QPointF(x, y), QPointF(x + sample, y));
    painter.setPen(m_foreground);
    m_labels.draw(painter, QPointF(x + sample + 3, area.top() - 2 - fm.descent()), current);
}

// The temperature above the middle line, the voltage below it: steady
// readings of both would otherwise lie on one line.
QRectF StatusChart::temperatureArea() const
{
    const QRectF area = boardArea();
    // In a lower plot 64 high this band runs from 3 to 29 and the voltage band from 35 to 61, so
    // each keeps 3 pixels from the frame and from the middle line at 32.
    return QRectF(area.left(), area.top() + kPad / 2.0, area.width(), area.height() / 2 - kPad);
}

QRectF StatusChart::voltageArea() const
{
    const QRectF area = boardArea();
    return QRectF(area.left(), area.center().y() + kPad / 2.0, area.width(),
                  area.height() / 2 - kPad);
}

void StatusChart::paintBoardAxes(QPainter &painter, const Range &degrees, const Range &volts) const
{
    const QRectF area = boardArea();
    const QFontMetrics fm = fontMetrics();
    painter.setPen(makePen(m_grid, 1));
    painter.drawLine(QPointF(area.left(), area.center().y()),
                     QPointF(area.right(), area.center().y()));
    // Temperature labels stand left of the plot and voltage labels right of it, each aligned
    // towards the plot. The pen is set by the caller, which gives a label the colour of its line.
    const auto label = [&](const QRectF &plot, double y, bool left, double value) {
        const QRectF box = left ? QRectF(0, y - fm.height() / 2.0, plot.left() - kPad, fm.height())
                                : QRectF(plot.right() + kPad, y - fm.height() / 2.0,
                                         width() - plot.right() - kPad, fm.height());
        m_labels.draw(painter, box, (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                      QString::number(value));
    };
    const QRectF upper = temperatureArea();
    const QRectF lower = voltageArea();
    painter.setPen(m_temperature);
    // Only the ends of each scale are labelled, at the edges of the band that rangeY() maps them
    // to.
    label(upper, upper.top(), true, degrees.high);
    label(upper, upper.bottom(), true, degrees.low);
    painter.setPen(m_voltage);
    label(lower, lower.top(), false, volts.high);
    label(lower, lower.bottom(), false, volts.low);
    // The units, in their lines' colours, say which axis is whose.
    const QRectF units(area.left(), area.top() - fm.height() - 2, area.width(), fm.height());
    painter.setPen(m_temperature);
    m_labels.draw(painter, units, Qt::AlignLeft | Qt::AlignBottom, tr("temperature, °C"));
    painter.setPen(m_voltage);
    m_labels.draw(painter, units, Qt::AlignRight | Qt::AlignBottom, tr("voltage, V"));
}

void StatusChart::paintTimeAxis(QPainter &painter) const
{
    const QRectF speed = speedArea();
    const QRectF board = boardArea();
    const QFontMetrics fm = fontMetrics();
    const qint64 start = viewStart();
    const qint64 end = viewEnd();
    const qint64 step = tickStepMs(m_spanMinutes);
    // Ticks on the clock's round minutes, as the local clock shows them.
    const qint64 offset = qint64(QDateTime::fromMSecsSinceEpoch(start).offsetFromUtc()) * 1000;
    // Rounds the local time up to a whole step and converts back: with steps of 2 minutes, a start
    // at 10:03:20 gives a first tick at 10:04:00. Rounding without the offset would misplace ticks
    // in a zone such as UTC+5:45, where steps of 10 minutes would fall on 5, 15 and 25 past.
    qint64 tick = ((start + offset + step - 1) / step) * step - offset;
    // Far to the left, so the first label never counts as overlapping.
    double lastRight = -1e9;
    for (; tick <= end; tick += step) {
        const double x = timeX(tick);
        painter.setPen(makePen(m_grid, 1));
        painter.drawLine(QPointF(x, speed.top()), QPointF(x, speed.bottom()));
        painter.drawLine(QPointF(x, board.top()), QPointF(x, board.bottom()));
        const QString text = clockText(tick, m_spanMinutes <= 1);
        const double half = m_labels.advance(font(), text) / 2.0;
        // A label that would touch the last one drawn, or run past the widget's right edge, is
        // left out; its grid line is already drawn. lastRight moves only with labels that were
        // drawn, so a skipped one takes no room.
        if (x - half < lastRight + kPad || x + half > width())
            continue;
        painter.setPen(m_foreground);
        m_labels.draw(painter, QPointF(x - half, board.bottom() + kPad + fm.ascent()), text);
        lastRight = x + half;
    }
}

// Where the device fell silent or went away: a thin mark, and no line across.
void StatusChart::paintGaps(QPainter &painter) const
{
    const QRectF speed = speedArea();
    const QRectF board = boardArea();
    painter.setPen(makePen(m_gap, 1, Qt::DotLine));
    const qint64 end = viewEnd();
    for (int i = firstVisible(); i < m_series->size(); ++i) {
        const StatusSeries::Poll &poll = m_series->at(i);
        if (poll.msecs > end)
            break;
        // Every entry that is not a reading gets a mark through both plots, as it interrupts all
        // the lines.
        if (poll.kind == StatusSeries::Reading)
            continue;
        const double x = timeX(poll.msecs);
        painter.drawLine(QPointF(x, speed.top()), QPointF(x, speed.bottom()));
        painter.drawLine(QPointF(x, board.top()), QPointF(x, board.bottom()));
    }
}

// One line through the readings that have the value, broken wherever the
// series does not join two of them; a reading joined to neither side is a dot.
template <typename Value>
void StatusChart::paintLine(QPainter &painter, const QPen &pen, Value value) const
{
    const qint64 end = viewEnd();
    QPolygonF run;
    // Draws the points collected so far and starts a new run; an empty run draws nothing. A single
    // point needs the ellipse because a polyline of one point has no segment to show.
    const auto flush = [&]() {
        if (run.size() == 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(pen.color());
            painter.drawEllipse(run.constFirst(), kDotRadius, kDotRadius);
            painter.setBrush(Qt::NoBrush);
        } else if (run.size() > 1) {
            painter.setPen(pen);
            painter.drawPolyline(run);
        }
        run.clear();
    };
    bool previousHad = false;
    const int first = firstVisible();
    for (int i = first; i < m_series->size(); ++i) {
        const StatusSeries::Poll &poll = m_series->at(i);
        if (poll.msecs > end)
            break;
        double y = 0;
        const bool has = poll.kind == StatusSeries::Reading && value(poll, &y);
        // Two readings, a gap and a third reading show the effect: the gap flushes the first two
        // as a line, and the third starts a new run that ends up as a dot. The first visible poll
        // is not joined to its predecessor, which lies outside the window.
        if (!has || !previousHad || i == first || !m_series->joinsPrevious(i))
            flush();
        if (has)
            run.append(QPointF(timeX(poll.msecs), y));
        previousHad = has;
    }
    // The last run has no later break to draw it.
    flush();
}

int StatusChart::nearestIndex(double x) const
{
    if (!m_series)
        return -1;
    const QRectF area = speedArea();
    // A little tolerance beside the plot makes the outermost readings easier to reach.
    if (x < area.left() - kPad || x > area.right() + kPad)
        return -1;
    const qint64 end = viewEnd();
    int best = -1;
    double bestDistance = 1e18;
    for (int i = firstVisible(); i < m_series->size(); ++i) {
        const StatusSeries::Poll &poll = m_series->at(i);
        if (poll.msecs > end)
            break;
        // Gap marks cannot be hovered; the search passes on to the nearest reading, however far
        // away it is.
        if (poll.kind != StatusSeries::Reading)
            continue;
        const double distance = std::abs(timeX(poll.msecs) - x);
        // The strict comparison leaves the earlier poll in place when two are equally far away.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void StatusChart::mouseMoveEvent(QMouseEvent *event)
{
    // Remembered so that followMouse() can search again when the polls move under a resting mouse.
    m_mouseX = event->localPos().x();
    const int nearest = nearestIndex(m_mouseX);
    // A repaint is costly compared with a mouse move, so it is requested only when another poll is
    // picked.
    if (nearest != m_hovered) {
        m_hovered = nearest;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void StatusChart::leaveEvent(QEvent *event)
{
    // Cleared even if nothing was hovered, or the next poll would bring the hover box back for a
    // mouse that has left.
    m_mouseX = -1;
    if (m_hovered >= 0) {
        m_hovered = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void StatusChart::paintHover(QPainter &painter, const Range &degrees, const Range &volts) const
{
    // The index comes from an earlier event, so it is checked against the series as it is now.
    if (!m_series || m_hovered < 0 || m_hovered >= m_series->size())
        return;
    const StatusSeries::Poll &poll = m_series->at(m_hovered);
    const QRectF speed = speedArea();
    const QRectF board = boardArea();
    const double x = timeX(poll.msecs);
    painter.setPen(makePen(m_foreground, 1));
    painter.drawLine(QPointF(x, speed.top()), QPointF(x, board.bottom()));
    // The outline in the background colour sets the mark off from the line beneath it.
    const auto mark = [&](const QColor &color, double y) {
        painter.setPen(makePen(m_background, 1));
        painter.setBrush(color);
        painter.drawEllipse(QPointF(x, y), 3.5, 3.5);
    };
    if (poll.hasMax)
        mark(m_maximum, speedPosition(poll.msecs, poll.maxRpm).y());
    if (poll.hasCurrent)
        mark(m_current, speedPosition(poll.msecs, poll.currentRpm).y());
    if (poll.hasBoard) {
        // Uses the same areas and ranges as the lines, which puts the marks exactly on them.
        mark(m_temperature, rangeY(temperatureArea(), degrees, poll.degrees));
        mark(m_voltage, rangeY(voltageArea(), volts, poll.millivolts / 1000.0));
    }
    painter.setBrush(Qt::NoBrush);

    const QString none = QStringLiteral("-");
    // Missing values become dashes instead of dropping their lines, so the box keeps its height
    // from poll to poll.
    const QStringList lines{
        clockText(poll.msecs, true),
        tr("Current: %1 rpm").arg(poll.hasCurrent ? QString::number(poll.currentRpm) : none),
        tr("Maximum: %1 rpm").arg(poll.hasMax ? QString::number(poll.maxRpm) : none),
        tr("Temperature: %1 °C").arg(poll.hasBoard ? QString::number(poll.degrees) : none),
        tr("Voltage: %1 V").arg(poll.hasBoard ? voltsText(poll.millivolts) : none),
    };
    const QFontMetrics fm = fontMetrics();
    double boxWidth = 0;
    for (const QString &line : lines)
        boxWidth = std::max<double>(boxWidth, fm.horizontalAdvance(line));
    boxWidth += 2 * kPad;
    const double boxHeight = lines.size() * fm.height() + 2 * kPad;
    // Beside the mark, on the side with room.
    double left = x + kPad;
    // With the mark at 500, a box 150 wide and the plot ending at 600, the box would reach 656, so
    // it goes to the left and starts at 344.
    if (left + boxWidth > speed.right())
        left = x - kPad - boxWidth;
    const QRectF box(left, speed.top() + kPad, boxWidth, boxHeight);
    QColor fill = m_background;
    // Slightly translucent, so lines under the box still show faintly.
    fill.setAlpha(230);
    painter.setPen(makePen(m_foreground, 1));
    painter.setBrush(fill);
    painter.drawRect(box);
    painter.setBrush(Qt::NoBrush);
    // drawText() with a point takes the baseline, hence the ascent added to the top of each line.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(
            QPointF(box.left() + kPad, box.top() + kPad + i * fm.height() + fm.ascent()),
            lines.at(i));
}
