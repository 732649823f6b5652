#pragma once

#include <QColor>
#include <QIconEngine>
#include <QString>

// Paints one glyph of an icon font, so a single icon scales to every size a
// widget asks for and follows the widget's enabled and checked state.
class QFontIconEngine : public QIconEngine
{
public:
    QFontIconEngine(const QString &family, quint16 glyphOn, quint16 glyphOff, const QColor &color,
                    const QColor &checkedColor);
    ~QFontIconEngine() override;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;

private:
    QString family;
    quint16 glyphOn;
    quint16 glyphOff;
    QColor color;
    QColor checkedColor;
};
