#pragma once

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QStaticText>
#include <QString>

class QPainter;

// Labels a widget paints again at every repaint (axis numbers, units, clock
// times), laid out once: QPainter::drawText shapes its text anew each time,
// and for a chart that repaints at every poll that was most of its cost.
// Drawn where QPainter::drawText would draw the same text with the
// painter's font. The layouts follow the painter's font; a widget clears
// the cache when its font or resolution changes.
class PaintTextCache
{
public:
    // The baseline starts at `baseline`, as QPainter::drawText(QPointF, ...).
    void draw(QPainter &painter, const QPointF &baseline, const QString &text);
    // Inside `box`, as QPainter::drawText(QRectF, flags, ...) with
    // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter and Qt::AlignTop,
    // Qt::AlignBottom or Qt::AlignVCenter, for one line of text.
    void draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text);
    // QFontMetricsF::horizontalAdvance of `text` in `font`.
    qreal advance(const QFont &font, const QString &text);
    void clear();

private:
    struct Entry
    {
        QStaticText text;
        qreal advance = 0;
    };
    Entry &entry(const QFont &font, const QString &text);

    QFont m_font;
    bool m_measured = false;
    qreal m_ascent = 0;
    qreal m_height = 0;
    QHash<QString, Entry> m_entries;
};
