// The program creates a new application object for each of its runs while the
// icon provider lives on; these checks follow that sequence in one process.
#include "qmaterialicon.h"

#include <QApplication>
#include <QSet>
#include <QtTest>

#include <cstdio>

namespace {

// The fully covered pixels of the icon at 24 x 24: how many, and the colour of
// the first one (invalid when there is none).
struct Opaque
{
    int count = 0;
    QColor first;
};

Opaque opaquePixels(const QIcon &icon)
{
    const QImage image =
        icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
    Opaque opaque;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 255)
                continue;
            if (opaque.count++ == 0)
                opaque.first = QColor::fromRgba(image.pixel(x, y));
        }
    }
    return opaque;
}

bool rendersIconFont()
{
    QMaterialIcon *provider = QMaterialIcon::instance();
    const QString family = provider->families().value(0);
    QFont font(family);
    font.setPixelSize(19);
    return !family.isEmpty() && QFontInfo(font).family() == family &&
           QFontMetrics(font).inFont(QChar(0xe047));
}

} // namespace

class FirstRun : public QObject
{
    Q_OBJECT

private slots:
    void constructionRegistersFont()
    {
        // The run's icon font check: read the flag and clear it.
        QMaterialIcon *provider = QMaterialIcon::instance();
        const bool fresh = provider->fontRegistered;
        provider->fontRegistered = false;
        QVERIFY(fresh);
        QVERIFY(provider->fontId >= 0);
        QVERIFY(rendersIconFont());

        // Before any appearance is applied the provider uses the plain named colours.
        QCOMPARE(provider->color(QMaterialIcon::Base), QColor(Qt::black));
        QCOMPARE(provider->color(QMaterialIcon::Checked), QColor(Qt::green));
        QCOMPARE(provider->color(QMaterialIcon::Success), QColor(Qt::green));
        QCOMPARE(provider->color(QMaterialIcon::Warning), QColor(Qt::darkYellow));
        QCOMPARE(provider->color(QMaterialIcon::Error), QColor(Qt::red));

        const QIcon icon = QMaterialIcon::icon(QStringLiteral("stop"), QColor(), QString());
        const Opaque opaque = opaquePixels(icon);
        QVERIFY(opaque.count > 40);
        QCOMPARE(opaque.first, QColor(Qt::black));
    }
};

class LaterRun : public QObject
{
    Q_OBJECT

private slots:
    void registrationIsRenewed()
    {
        QMaterialIcon *provider = QMaterialIcon::instance();
        const bool fresh = provider->fontRegistered;
        provider->fontRegistered = false;
        QVERIFY(!fresh);
        const int oldId = provider->fontId;
        QVERIFY(oldId >= 0); // still the previous application's registration

        provider->unloadFont();
        QCOMPARE(provider->fontId, -1);
        QVERIFY(QMaterialIcon::icon(QStringLiteral("stop"), QColor(), QString()).isNull());

        provider->loadFont();
        QVERIFY(provider->fontId >= 0);
        QVERIFY(rendersIconFont());
        provider->setDark(true);

        const QIcon icon = QMaterialIcon::icon(QStringLiteral("stop"), QColor(), QString());
        QVERIFY(!icon.isNull());
        const Opaque opaque = opaquePixels(icon);
        QVERIFY(opaque.count > 40);
        QCOMPARE(opaque.first, QColor(Qt::white));
        QCOMPARE(QMaterialIcon::codepoint(QStringLiteral("stop")), 0xe047u);
    }
};

int main(int argc, char *argv[])
{
    int status = 0;
    {
        QApplication app(argc, argv);
        FirstRun first;
        status |= QTest::qExec(&first, argc, argv);
    }
    {
        QApplication app(argc, argv);
        LaterRun later;
        status |= QTest::qExec(&later, argc, argv);
    }
    // Between runs there is no application object: registering then must
    // fail cleanly (Qt itself would crash) and leave the icons null.
    QMaterialIcon *provider = QMaterialIcon::instance();
    provider->unloadFont();
    provider->loadFont();
    if (provider->fontId != -1) {
        std::fprintf(stderr, "FAIL: font registered without an application object\n");
        status |= 1;
    }
    if (!QMaterialIcon::icon(QStringLiteral("stop"), QColor(), QString()).isNull()) {
        std::fprintf(stderr, "FAIL: icon without a registered font\n");
        status |= 1;
    }
    // The provider outlives both application objects; its destructor runs
    // at process exit without one and must not bring the process down.
    return status;
}

#include "tst_qmaterialicon_runs.moc"
