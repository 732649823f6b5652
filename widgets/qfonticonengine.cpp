/*
 * Draws an icon as a single centred character of a font, picking the character by on or off state
 * and the pen by mode. pixmap() only prepares a transparent surface and hands it to paint(), so
 * both routes give the same picture. Nothing is cached here: each call works from the members set
 * in the constructor, which clone() passes on unchanged.
 */
#include "qfonticonengine.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

QFontIconEngine::QFontIconEngine(const QString &family, quint16 glyphOn, quint16 glyphOff,
                                 const QColor &color, const QColor &checkedColor)
    : family(family), glyphOn(glyphOn), glyphOff(glyphOff), color(color), checkedColor(checkedColor)
{
}

QFontIconEngine::~QFontIconEngine() = default;

// The glyphs fill their em square edge to edge; a fifth of margin keeps them
// the same visual weight as the style's own icons.
static int glyphPixelSize(int height)
{
    // A height of 24 gives 19 pixels; a height of 0 gives 0, which paint() turns away.
    return qRound(height * 0.8);
}

void QFontIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                            QIcon::State state)
{
    const int pixelSize = glyphPixelSize(rect.height());
    if (pixelSize <= 0)
        return; // QFont rejects a zero pixel size, and nothing would be visible anyway

    QFont font(family, -1, -1, false);
    font.setPixelSize(pixelSize);

    const QPalette palette = QApplication::palette("QWidget");
    // The caller's colour counts only in the Normal and Active modes; Disabled and Selected
    // replace it with the palette's button text.
    QColor pen = color.isValid() ? color : palette.color(QPalette::Active, QPalette::ButtonText);
    switch (mode) {
    case QIcon::Normal:
    case QIcon::Active:
        if (state == QIcon::On && checkedColor.isValid())
            pen = checkedColor;
        break;
    case QIcon::Disabled:
        pen = palette.color(QPalette::Disabled, QPalette::ButtonText);
        break;
    case QIcon::Selected:
        pen = palette.color(QPalette::Active, QPalette::ButtonText);
        break;
    }

    painter->save();
    painter->setPen(pen);
    painter->setFont(font);
    painter->drawText(rect, Qt::AlignCenter,
                      QString(QChar(state == QIcon::On ? glyphOn : glyphOff)));
    painter->restore();
}

QPixmap QFontIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    QPixmap pixmap(size);
    // An empty size yields a null pixmap, on which a painter could not begin.
    if (pixmap.isNull())
        return pixmap;
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
}

QIconEngine *QFontIconEngine::clone() const
{
    return new QFontIconEngine(family, glyphOn, glyphOff, color, checkedColor);
}
