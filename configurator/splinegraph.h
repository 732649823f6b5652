#pragma once

#include "curvetypes.h"

#include <QColor>
#include <QPair>
#include <QRectF>
#include <QVector>
#include <QWidget>

// A window that plots the approximated curve from 0 % to 100 % duty as a row
// of dots over axes and a dash-dot grid, with the table's points marked. The
// plot itself carries no text; the scale is in its tool tip.
// A stretch where the curve leaves the speeds a device can report is drawn
// clipped to the plot and marked, so it is seen before the curve is written.
// It shows the curve of the last preview only; closing it just hides it so
// the next preview reuses it.
class SplineGraph : public QWidget
{
    Q_OBJECT

public:
    SplineGraph(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());

    // Expects validated points sorted by duty, at least one.
    void setPoints(const QVector<CurvePoint> &points);
    void setCoefficients(const QVector<SplineCoefficients> &coefficients);

    double evaluate(double duty) const;

    // Top of the vertical scale in rpm.
    int speedCeiling() const { return m_speedCeiling; }
    // Distance in rpm between two horizontal grid lines.
    int speedGridStep() const;

    // Where the plot sits in the widget, inside a 10-pixel margin.
    QRectF plotArea() const;
    // The widget position of a duty and speed on the current scale.
    QPointF position(double duty, double speed) const;
    // The duty ranges where the curve is out of range, as they are marked.
    QVector<QPair<double, double>> markedStretches() const { return m_stretches; }

protected:
    void changeEvent(QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void retranslate();
    void describeScale();
    void findStretches();
    void paintAxes(QPainter &painter, const QRectF &plot);
    void paintCurve(QPainter &painter, const QRectF &plot);

    QVector<CurvePoint> m_points;
    int m_speedCeiling = 1000;
    QVector<SplineCoefficients> m_coefficients;
    QVector<QPair<double, double>> m_stretches;
    QColor m_background;
    QColor m_foreground;
    QColor m_plot;
    QColor m_warning;
};
