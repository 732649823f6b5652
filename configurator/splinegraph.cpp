#include "splinegraph.h"

#include "appearance.h"
#include "curveevaluation.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <limits>

namespace {
constexpr int kMargin = 10;
constexpr int kGridAlpha = 190;

QPen makePen(const QColor &color, Qt::PenStyle style)
{
    QPen pen(color, 0, style, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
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
}

void SplineGraph::setCoefficients(const QVector<SplineCoefficients> &coefficients)
{
    m_coefficients = coefficients;
}

double SplineGraph::evaluate(double duty) const
{
    return evaluateCurve(m_points, m_coefficients, duty);
}

int SplineGraph::speedGridStep() const
{
    return m_speedCeiling >= 10010 ? m_speedCeiling / 10 : 1000;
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

    const int wp = width() - 2 * kMargin;
    const int hp = height() - 2 * kMargin;
    painter.translate(kMargin, kMargin);
    painter.fillRect(QRect(0, 0, wp, hp), m_plot);

    const double xs = wp / 100.0;
    const double ys = double(hp) / m_speedCeiling;

    QColor gridColor = m_foreground;
    gridColor.setAlpha(kGridAlpha);
    const QPen axisPen = makePen(m_foreground, Qt::SolidLine);
    const QPen gridPen = makePen(gridColor, Qt::DashDotLine);

    painter.setPen(axisPen);
    painter.drawLine(QPointF(0, 0), QPointF(0, hp - 1));

    painter.setPen(gridPen);
    for (int d = 10; d <= 100; d += 10) {
        const double x = d * xs;
        if (x >= 0 && x <= wp - 1)
            painter.drawLine(QPointF(x, 0), QPointF(x, hp - 1));
    }

    painter.setPen(axisPen);
    painter.drawLine(QPointF(0, hp - 1), QPointF(wp - 1, hp - 1));

    painter.setPen(gridPen);
    const int step = speedGridStep();
    // 64-bit so that the last step past a ceiling near the int range ends the loop.
    for (qint64 v = 0; v <= m_speedCeiling; v += step) {
        // Multiplied before dividing, so the line of the ceiling lands exactly on
        // the top edge instead of a rounding error above it.
        const double y = hp - double(v) * hp / m_speedCeiling;
        if (y >= 0 && y <= hp - 1)
            painter.drawLine(QPointF(0, y), QPointF(wp - 1, y));
    }

    painter.setPen(Qt::NoPen);
    if (m_points.isEmpty() || xs <= 0)
        return;

    painter.setBrush(QBrush(m_foreground, Qt::SolidPattern));
    const double x1 = std::min((wp - 1) / xs, 100.0);
    const double r = 0.4 * xs;
    for (double x = 0.0; x <= x1; x += 0.5) {
        const double s = evaluate(x);
        painter.drawEllipse(QRectF(x * xs - r, (hp - s * ys) - r, 2 * r, 2 * r));
    }
}

void SplineGraph::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}
