#pragma once

#include "curvetypes.h"

#include <QColor>
#include <QVector>
#include <QWidget>

// A window that plots the approximated curve from 0 % to 100 % duty as a row
// of dots over an axis cross and a dash-dot grid. It shows the curve of the
// last preview only; closing it just hides it so the next preview reuses it.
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

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QVector<CurvePoint> m_points;
    int m_speedCeiling = 1000;
    QVector<SplineCoefficients> m_coefficients;
    QColor m_background;
    QColor m_foreground;
    QColor m_plot;
};
