#include "splinegraph.h"

#include "appearance.h"
#include "curveevaluation.h"
#include "curveovershoot.h"
#include "qmaterialicon.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kMargin = 10;
constexpr int kGridAlpha = 190;
constexpr int kStretchAlpha = 70;
constexpr double kMarkerRadius = 4.0;
// Fine enough that a marked stretch ends within a pixel of where the curve
// crosses the limit in a window of a few thousand pixels.
constexpr double kStretchStep = 0.02;

QPen makePen(const QColor &color, Qt::PenStyle style)
{
    QPen pen(color, 0, style, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

bool outOfRange(double speed)
{
    const double rounded = std::round(speed);
    return rounded < 0 || rounded > CurvePoint::kMaxSpeed;
}
} // namespace

SplineGraph::SplineGraph(QWidget *parent, Qt::WindowFlags f) : QWidget(parent, f)
{
    if (isDarkTheme()) {
        m_background = Qt::black;
        m_foreground = Qt::white;
        m_plot = QColor(QStringLiteral("#343434"));
    } else {
        m_background = Qt::white;
        m_foreground = Qt::black;
        m_plot = QColor(QStringLiteral("#ededed"));
    }
    m_warning = QMaterialIcon::instance()->color(QMaterialIcon::Error);
    setMinimumSize(320, 240);
    retranslate();
}

void SplineGraph::retranslate()
{
    setWindowTitle(tr("Curve Preview"));
    describeScale();
}

// The plot carries no text; its scale is told on hover and to screen readers.
void SplineGraph::describeScale()
{
    const QString scale =
        tr("Duty from 0 to 100 %, across; speed from 0 to %1 rpm, up").arg(m_speedCeiling);
    setToolTip(scale);
    setAccessibleDescription(scale);
}

void SplineGraph::setPoints(const QVector<CurvePoint> &points)
{
    m_points = points;
    const auto highest = std::max_element(
        points.cbegin(), points.cend(),
        [](const CurvePoint &a, const CurvePoint &b) { return a.speed < b.speed; });
    const int top = highest == points.cend() ? 0 : highest->speed;
    // Widened so that a top speed near the int range cannot overflow; the
    // result is clamped to a positive scale so painting never divides by 0.
    const qint64 ceiling = (qint64(top) + 1500) / 1000 * 1000;
    m_speedCeiling = int(std::clamp<qint64>(ceiling, 1000, std::numeric_limits<int>::max()));
    describeScale();
    findStretches();
}

void SplineGraph::setCoefficients(const QVector<SplineCoefficients> &coefficients)
{
    m_coefficients = coefficients;
    findStretches();
}

void SplineGraph::findStretches()
{
    m_stretches.clear();
    const QVector<CurveOvershoot> overshoots = findOvershoots(m_points, m_coefficients);
    for (const CurveOvershoot &o : overshoots) {
        double start = -1.0;
        for (double d = o.fromDuty;; d = std::min(d + kStretchStep, double(o.toDuty))) {
            const bool out = outOfRange(evaluate(d));
            if (out && start < 0)
                start = d;
            if (start >= 0 && (!out || d >= o.toDuty)) {
                m_stretches.append({start, d});
                start = -1.0;
            }
            if (d >= o.toDuty)
                break;
        }
    }
}

double SplineGraph::evaluate(double duty) const
{
    return evaluateCurve(m_points, m_coefficients, duty);
}

int SplineGraph::speedGridStep() const
{
    return m_speedCeiling >= 10010 ? m_speedCeiling / 10 : 1000;
}

QRectF SplineGraph::plotArea() const
{
    return QRectF(kMargin, kMargin, std::max(1, width() - 2 * kMargin),
                  std::max(1, height() - 2 * kMargin));
}

QPointF SplineGraph::position(double duty, double speed) const
{
    const QRectF plot = plotArea();
    return QPointF(plot.left() + duty * plot.width() / 100.0,
                   plot.top() + plot.height() - speed * plot.height() / m_speedCeiling);
}

void SplineGraph::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SplineGraph::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        hide();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void SplineGraph::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.fillRect(event->rect(), m_background);

    const QRectF plot = plotArea();
    painter.fillRect(plot, m_plot);
    for (const auto &stretch : qAsConst(m_stretches)) {
        QColor band = m_warning;
        band.setAlpha(kStretchAlpha);
        const double x0 = position(stretch.first, 0).x();
        const double x1 = position(stretch.second, 0).x();
        painter.fillRect(QRectF(x0, plot.top(), std::max(1.0, x1 - x0), plot.height()), band);
    }
    paintAxes(painter, plot);
    paintCurve(painter, plot);
}

void SplineGraph::paintAxes(QPainter &painter, const QRectF &plot)
{
    QColor gridColor = m_foreground;
    gridColor.setAlpha(kGridAlpha);
    const QPen axisPen = makePen(m_foreground, Qt::SolidLine);
    const QPen gridPen = makePen(gridColor, Qt::DashDotLine);
    const double right = plot.left() + plot.width() - 1;
    const double bottom = plot.top() + plot.height() - 1;

    painter.setPen(axisPen);
    painter.drawLine(QPointF(plot.left(), plot.top()), QPointF(plot.left(), bottom));
    painter.setPen(gridPen);
    for (int d = 10; d <= 100; d += 10) {
        const double x = position(d, 0).x();
        if (x <= right)
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, bottom));
    }
    painter.setPen(axisPen);
    painter.drawLine(QPointF(plot.left(), bottom), QPointF(right, bottom));
    painter.setPen(gridPen);
    const int step = speedGridStep();
    // 64-bit so that the last step past a ceiling near the int range ends the loop.
    for (qint64 v = 0; v <= m_speedCeiling; v += step) {
        const double y = position(0, double(v)).y();
        if (y >= plot.top() && y <= bottom)
            painter.drawLine(QPointF(plot.left(), y), QPointF(right, y));
    }
    painter.setPen(Qt::NoPen);
}

void SplineGraph::paintCurve(QPainter &painter, const QRectF &plot)
{
    if (m_points.isEmpty())
        return;
    const double xs = plot.width() / 100.0;
    const double radius = 0.4 * xs;
    const double lastDuty = std::min((plot.width() - 1) / xs, 100.0);
    painter.save();
    // A stretch beyond the scale would otherwise be drawn in the margin or
    // off the window, where nobody sees that the curve leaves the speeds a
    // device can report. Its dots are held at the edge they leave by, in the
    // warning colour.
    painter.setClipRect(plot);
    for (double duty = 0; duty <= lastDuty; duty += 0.5) {
        const double speed = evaluate(duty);
        QPointF at = position(duty, speed);
        at.setY(qBound(plot.top() + radius, at.y(), plot.top() + plot.height() - radius));
        painter.setBrush(outOfRange(speed) ? m_warning : m_foreground);
        painter.drawEllipse(at, radius, radius);
    }
    painter.restore();

    // The table's own points, larger than the dots between them.
    painter.setPen(QPen(m_plot, 1.0));
    painter.setBrush(m_foreground);
    for (const CurvePoint &p : qAsConst(m_points))
        painter.drawEllipse(position(p.duty, p.speed), kMarkerRadius, kMarkerRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::NoBrush);
}

void SplineGraph::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}
