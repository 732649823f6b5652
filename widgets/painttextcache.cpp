/*
 * Keeps laid-out texts and their widths for one font at a time. Drawing and measuring both go
 * through entry(), which refreshes the shared font metrics before it looks up the text. The
 * reference it returns lasts only until the hash next changes, so callers use it at once.
 */
#include "painttextcache.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
// Clock labels change as time goes by: an old one is not kept for ever.
const int kMaxEntries = 256;
} // namespace

PaintTextCache::Entry &PaintTextCache::entry(const QFont &font, const QString &text)
{
    const bool newFont = !m_measured || font != m_font;
    // The size is checked before the lookup: with 256 entries held, the next call empties the hash
    // even if its text is there.
    if (newFont || m_entries.size() >= kMaxEntries) {
        if (newFont) {
            m_font = font;
            m_measured = true;
            const QFontMetricsF metrics(font);
            m_ascent = metrics.ascent();
            m_height = metrics.height();
        }
        m_entries.clear();
    }
    auto found = m_entries.find(text);
    if (found == m_entries.end()) {
        Entry fresh;
        fresh.text.setText(text);
        // Without this, text that looks like markup would be laid out as rich text.
        fresh.text.setTextFormat(Qt::PlainText);
        fresh.text.prepare(QTransform(), font);
        fresh.advance = QFontMetricsF(font).horizontalAdvance(text);
        found = m_entries.insert(text, fresh);
    }
    return found.value();
}

void PaintTextCache::draw(QPainter &painter, const QPointF &baseline, const QString &text)
{
    Entry &e = entry(painter.font(), text);
    // drawStaticText wants the top left corner: a baseline at 50 with an ascent of 12 gives y =
    // 38.
    painter.drawStaticText(QPointF(baseline.x(), baseline.y() - m_ascent), e.text);
}

void PaintTextCache::draw(QPainter &painter, const QRectF &box, Qt::Alignment alignment,
                          const QString &text)
{
    Entry &e = entry(painter.font(), text);
    qreal x = box.left();
    // With a box from x = 10, 100 wide, and an advance of 40, right gives 70 and centre gives 40.
    if (alignment & Qt::AlignRight)
        x = box.right() - e.advance;
    else if (alignment & Qt::AlignHCenter)
        x = box.left() + (box.width() - e.advance) / 2;
    qreal y = box.top();
    if (alignment & Qt::AlignBottom)
        y = box.bottom() - m_height;
    else if (alignment & Qt::AlignVCenter)
        y = box.top() + (box.height() - m_height) / 2;
    painter.drawStaticText(QPointF(x, y), e.text);
}

qreal PaintTextCache::advance(const QFont &font, const QString &text)
{
    return entry(font, text).advance;
}

void PaintTextCache::clear()
{
    m_entries.clear();
    // Makes entry() measure again even if the next font compares equal to the last.
    m_measured = false;
}
