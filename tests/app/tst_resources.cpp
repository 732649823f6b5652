/*
 * Checks the embedded resources by opening them through their ":/" paths and using them as a
 * reader would: icons and the SVG are decoded and drawn, text files are compared or searched, and
 * the translation is loaded and queried. The tests share no state beyond the resource registration
 * done once at the start, so they do not depend on each other's order.
 */
#include "deviceids.h"
#include "vorlan2resources.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QTranslator>
#include <QtTest>

// Everything the program embeds resolves under its resource name and is what
// its readers expect.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once before the other tests, so the resources are registered by the time a
    // path is looked up.
    void initTestCase() { initVorlan2Resources(); }

    void icons_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("largest");
        // The configurator's stops at 128 px: its window is built while every
        // size is decoded, and desktops draw it larger from the installed theme.
        QTest::newRow("window icon") << ":/vorlan2.ico" << 128;
        QTest::newRow("updater icon") << ":/dfu/images/dfu_icon.ico" << 256;
    }

    void icons()
    {
        QFETCH(QString, path);
        QFETCH(int, largest);
        QImageReader reader(path);
        QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
        // Several sizes, so small title-bar and large task-switcher icons stay sharp.
        QVERIFY(reader.imageCount() >= 4);
        const QIcon icon(path);
        QCOMPARE(icon.pixmap(16, 16).size(), QSize(16, 16));
        // QIcon does not scale a bitmap up, so asking for 256 from an icon that ends at 128 would
        // return 128 and fail. An icon with still larger sizes would pass.
        QCOMPARE(icon.pixmap(largest, largest).size(), QSize(largest, largest));
    }

    void firmwareImageRenders()
    {
        QSvgRenderer svg(QStringLiteral(":/dfu/images/firmware.svg"));
        QVERIFY(svg.isValid());
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        // The image started out transparent, so any opacity at the centre comes from the drawing.
        QVERIFY(qAlpha(image.pixel(32, 32)) > 0);
    }

    void templatePresetIsExact()
    {
        QFile file(QStringLiteral(":/data/default.fancfg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(),
                 QByteArray("# Default preset\n10,1274\n13,1380\n25,1720\n50,6000\n"));
        // The comment line has 17 bytes and the four pairs 8 each, which makes 49. Line ends
        // converted to CRLF would add 5 and fail.
        QCOMPARE(file.size(), 49);
    }

    void codepointList()
    {
        QFile file(QStringLiteral(":/qtmf/latest/codepoints"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // contains() on the list compares whole lines, so the name and its code point must both
        // match exactly.
        QVERIFY(lines.contains("add e145"));
        QVERIFY(lines.contains("folder_open e2c8"));
        QVERIFY(lines.size() > 1900);
        QVERIFY(QFile::exists(QStringLiteral(":/qtmf/latest/MaterialIcons-Regular.ttf")));
    }

    void udevRulesGiveAccessToTheDesktopUserOnly()
    {
        QFile file(QStringLiteral(":/unix/99-tessel-hid.rules"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray rules = file.readAll();
        // The identifiers come from DeviceIds, so changing them there without changing the rules
        // fails here.
        QVERIFY(rules.contains(QByteArray("ATTRS{idVendor}==\"") + DeviceIds::kVendorIdHex + '"'));
        QVERIFY(rules.contains(QByteArray("ATTRS{idProduct}==\"") +
                               DeviceIds::kBootloaderProductIdHex + '"'));
        QVERIFY(rules.contains("KERNEL==\"hidraw*\""));
        QVERIFY(rules.contains("TAG+=\"uaccess\""));
        // Mode 0666 would open the device to all users, whereas the uaccess tag grants access to
        // the user of the active local session.
        QVERIFY(!rules.contains("0666"));
    }

    void russianTranslationLoads()
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/lang/TSVorlan_ru_RU.qm")));
        // translate() returns an empty string when the context or the source text is not found, so
        // renaming either one shows up here.
        QVERIFY(!translator.translate("TSVorlan", "&Connect").isEmpty());
        QVERIFY(!translator.translate("Main", "Reset settings").isEmpty());
    }
};

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
