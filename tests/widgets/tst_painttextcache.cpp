/*
 * Paints the same text once with QPainter::drawText and once through PaintTextCache, then compares
 * the two images exactly. Both sides go through painted(), which gives them the same canvas,
 * render hint, font and pen, so a difference comes from the text call itself. The cache object
 * lives across several draws within a test, because a reused layout is what has to match, not just
 * a fresh one.
 */
#include "painttextcache.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QtTest>

// The cached labels land where QPainter::drawText puts the same text, pixel
// for pixel: a chart drawn from the cache looks as it did without it.
class TestPaintTextCache : public QObject
{
    Q_OBJECT

private:
    static QImage canvas()
    {
        QImage image(220, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    }

    template <typename Paint> static QImage painted(const QFont &font, Paint paint)
    {
        QImage image = canvas();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setFont(font);
        painter.setPen(Qt::darkBlue);
        paint(painter);
        return image;
    }

private slots:
    void inBox_data()
    {
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("text");
        // The left edge at 10.5 and the top at 20.25 in the last row give fractional positions, so
        // a cache that rounded them differently from drawText would shift pixels.
        const QRectF box(10.5, 6, 180, 40);
        QTest::newRow("right, middle")
            << box << int(Qt::AlignRight | Qt::AlignVCenter) << QStringLiteral("12000");
        QTest::newRow("left, middle")
            << box << int(Qt::AlignLeft | Qt::AlignVCenter) << QStringLiteral("-40.5");
        QTest::newRow("right, bottom")
            << box << int(Qt::AlignRight | Qt::AlignBottom) << QStringLiteral("rpm");
        QTest::newRow("left, bottom, non-Latin")
            << box << int(Qt::AlignLeft | Qt::AlignBottom) << QStringLiteral("температура, °C");
        QTest::newRow("centred, top")
            << box << int(Qt::AlignHCenter | Qt::AlignTop) << QStringLiteral("voltage, V");
        // The box is 9 px high and the font 13 px, so the line is taller than its box and the
        // cache has to place and cut it as drawText does.
        QTest::newRow("box lower than a line")
            << QRectF(0, 20.25, 60, 9) << int(Qt::AlignRight | Qt::AlignVCenter)
            << QStringLiteral("3000");
    }

    void inBox()
    {
        QFETCH(QRectF, box);
        QFETCH(int, alignment);
        QFETCH(QString, text);
        QFont font;
        font.setPixelSize(13);
        PaintTextCache cache;
        for (int round = 0; round < 2; ++round) { // laid out, then from the cache
            const QImage expected =
                painted(font, [&](QPainter &painter) { painter.drawText(box, alignment, text); });
            const QImage actual = painted(font, [&](QPainter &painter) {
                cache.draw(painter, box, Qt::Alignment(alignment), text);
            });
            // If drawText painted nothing, two blank images would compare equal; this rules that
            // out.
            QVERIFY(expected != canvas());
            QCOMPARE(actual, expected);
        }
    }

    void atBaseline()
    {
        QFont font;
        font.setPixelSize(13);
        PaintTextCache cache;
        // A point gives the left end of the baseline, not a corner of a box, so this goes through
        // the other draw overload and involves no alignment.
        const QPointF baseline(14.5, 40);
        const QString text = QStringLiteral("12:34");
        const QImage expected =
            painted(font, [&](QPainter &painter) { painter.drawText(baseline, text); });
        QVERIFY(expected != canvas());
        QCOMPARE(painted(font, [&](QPainter &p) { cache.draw(p, baseline, text); }), expected);
        QCOMPARE(cache.advance(font, text), QFontMetricsF(font).horizontalAdvance(text));
    }

    // A larger font, as after a change of the widget's: the layouts follow.
    void followsTheFont()
    {
        // One cache serves both sizes: a layout kept from the 10 px font and reused for the 20 px
        // one would fail the second comparison.
        PaintTextCache cache;
        QFont small;
        small.setPixelSize(10);
        QFont large;
        large.setPixelSize(20);
        const QRectF box(0, 0, 200, 60);
        const QString text = QStringLiteral("maximum");
        const auto cached = [&](const QFont &font) {
            return painted(font, [&](QPainter &p) {
                cache.draw(p, box, Qt::AlignRight | Qt::AlignVCenter, text);
            });
        };
        QCOMPARE(cached(small), painted(small, [&](QPainter &p) {
                     p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
                 }));
        QCOMPARE(cached(large), painted(large, [&](QPainter &p) {
                     p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
                 }));
        // The same text was drawn at 10 px earlier, so the width must be looked up by font as well
        // as by text.
        QCOMPARE(cache.advance(large, text), QFontMetricsF(large).horizontalAdvance(text));
    }
};

QTEST_MAIN(TestPaintTextCache)
#include "tst_painttextcache.moc"
