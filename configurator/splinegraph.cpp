#include "splinegraph.h"

#include "appearance.h"
#include "curveevaluation.h"
#include "curveovershoot.h"
#include "qmaterialicon.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int kGap = 6;
constexpr int kGridAlpha = 190;
constexpr int kStretchAlpha = 70;
constexpr double kCurveWidth = 2.0;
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
    const QFontMetrics fm(font());
    const int labelWidth = fm.horizontalAdvance(QString::number(m_speedCeiling));
    const double left = kGap + fm.height() + kGap + labelWidth + kGap;
    const double top = kGap + fm.height() / 2.0;
    const double right = kGap + fm.horizontalAdvance(QStringLiteral("100")) / 2.0;
    const double bottom = kGap + 2 * fm.height() + kGap;
    return QRectF(left, top, std::max(1.0, width() - left - right),
                  std::max(1.0, height() - top - bottom));
}

QPointF SplineGraph::position(double duty, double speed) const
{
    const QRectF plot = plotArea();
    return QPointF(plot.left() + duty * plot.width() / 100.0,
                   plot.bottom() - speed * plot.height() / m_speedCeiling);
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
    const QFontMetrics fm(font());

    // Duty: a line every 10 %, labelled beneath.
    for (int d = 0; d <= 100; d += 10) {
        const double x = position(d, 0).x();
        if (d > 0 && d < 100) {
            painter.setPen(gridPen);
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
        painter.setPen(m_foreground);
        const QString label = QString::number(d);
        const double w = fm.horizontalAdvance(label);
        painter.drawText(QPointF(x - w / 2, plot.bottom() + kGap / 2 + fm.ascent()), label);
    }

    // Speed: a line every grid step up to the top of the scale, labelled left.
    const int step = speedGridStep();
    // 64-bit so that the last step past a ceiling near the int range ends the loop.
    for (qint64 v = 0; v <= m_speedCeiling; v += step) {
        const double y = position(0, double(v)).y();
        if (v > 0) {
            painter.setPen(gridPen);
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
        painter.setPen(m_foreground);
        const QString label = QString::number(v);
        painter.drawText(QPointF(plot.left() - kGap - fm.horizontalAdvance(label),
                                 y + (fm.ascent() - fm.descent()) / 2.0),
                         label);
    }

    painter.setPen(axisPen);
    painter.drawLine(plot.topLeft(), plot.bottomLeft());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());

    painter.setPen(m_foreground);
    const QString dutyTitle = tr("Duty, %");
    painter.drawText(QPointF(plot.center().x() - fm.horizontalAdvance(dutyTitle) / 2.0,
                             plot.bottom() + kGap / 2 + fm.height() + fm.ascent()),
                     dutyTitle);
    const QString speedTitle = tr("Speed, rpm");
    painter.save();
    painter.translate(kGap + fm.ascent(),
                      plot.center().y() + fm.horizontalAdvance(speedTitle) / 2.0);
    painter.rotate(-90);
    painter.drawText(QPointF(0, 0), speedTitle);
    painter.restore();
}

void SplineGraph::paintCurve(QPainter &painter, const QRectF &plot)
{
    if (m_points.isEmpty())
        return;
    painter.save();
    // What lies outside the plot would run over the labels. The curve is held
    // at the edge it leaves by instead, so the clipped stretch stays visible
    // as a line along that edge.
    painter.setClipRect(plot);
    const double inset = kCurveWidth / 2;
    const int columns = std::max(2, int(std::ceil(plot.width())));
    QPainterPath inRange;
    QPainterPath outside;
    QPointF previous;
    bool previousOut = false;
    for (int i = 0; i <= columns; ++i) {
        const double duty = 100.0 * i / columns;
        const double speed = evaluate(duty);
        QPointF here = position(duty, speed);
        here.setY(qBound(plot.top() + inset, here.y(), plot.bottom() - inset));
        const bool out = outOfRange(speed);
        if (i > 0) {
            QPainterPath &path = (out || previousOut) ? outside : inRange;
            path.moveTo(previous);
            path.lineTo(here);
        }
        previous = here;
        previousOut = out;
    }
    QPen pen(m_foreground, kCurveWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(inRange, pen);
    pen.setColor(m_warning);
    painter.strokePath(outside, pen);
    painter.restore();

    painter.setPen(QPen(m_plot, 1.0));
    painter.setBrush(m_foreground);
    for (const CurvePoint &p : qAsConst(m_points))
        painter.drawEllipse(position(p.duty, p.speed), kMarkerRadius, kMarkerRadius);
    painter.setBrush(Qt::NoBrush);
}

void SplineGraph::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}
