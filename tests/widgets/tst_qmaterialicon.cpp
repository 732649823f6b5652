/*
 * Compares icons from QMaterialIcon and QFontIconEngine with glyphs painted directly from the same
 * font, and checks the name table, colours and font registration behind them. Glyph and size are
 * tested by whole images against paintDirectly(), colours by looking at the solid pixels. The
 * provider is one shared instance: init() brings back the light colours before each test, but
 * names read into the table stay, and the test that unloads the font must load it again for those
 * that follow. The application palette is fixed at the start because some icon states take their
 * colour from it.
 */
#include "qfonticonengine.h"
#include "qmaterialicon.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMetaEnum>
#include <QPainter>
#include <QSet>
#include <QStyleFactory>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

namespace {

// Converts to ARGB32 without premultiplied alpha first, so the values can be compared with
// QColor::rgba() whatever format the image came in.
QVector<QRgb> argbPixels(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QVector<QRgb> pixels;
    pixels.reserve(argb.width() * argb.height());
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            pixels.append(argb.pixel(x, y));
    return pixels;
}

// Colours of the fully covered pixels: anti-aliased edges blend with the
// transparent background, the glyph's inside carries the pen colour exactly.
QSet<QRgb> opaqueColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (QRgb pixel : argbPixels(image))
        if (qAlpha(pixel) == 255)
            colours.insert(pixel);
    return colours;
}

// For shots of a whole widget, where frame and background add colours of their own, so one exact
// colour is looked for instead of comparing the full set.
bool hasColour(const QImage &image, const QColor &colour)
{
    return argbPixels(image).contains(colour.rgba());
}

// The reference rendering: one glyph centred in the given size on a transparent background. The
// caller gives the font size, so the engine's own sizing rule is not used here and can be tested
// against it.
QImage paintDirectly(const QString &family, int pixelSize, ushort glyph, const QSize &size,
                     const QColor &colour)
{
    // A pixmap, as the icons return, so that both sides convert to an image in the same format.
    // QImage's comparison also looks at the format, and several tests compare without converting.
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font(family);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QString(QChar(glyph)));
    painter.end();
    return pixmap.toImage();
}

// These two colours occur nowhere else in the tests, so finding one in an icon shows that it came
// from the palette.
const QColor paletteActiveText(0x12, 0x34, 0x56);
const QColor paletteDisabledText(0x65, 0x43, 0x21);

} // namespace

class TestQMaterialIcon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void constructionState();

    void codepointLookup_data();
    void codepointLookup();
    void codepointListParsing();
    void glyphPixelSize_data();
    void glyphPixelSize();
    void glyphAndStateSelection();
    void setDarkColours_data();
    void setDarkColours();
    void basePropertyAndEnum();
    void engineColours_data();
    void engineColours();
    void iconColoursAreCopied();
    void explicitColourAndFamily();
    void buttonStates();
    void assignToAction();
    void unregisteredFontGivesNullIcons();
    void tinyAndEmptySizes();
};

void TestQMaterialIcon::initTestCase()
{
    // A fixed style keeps the grabbed buttons from depending on the desktop the test runs on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Active, QPalette::ButtonText, paletteActiveText);
    // Set for Inactive as well, because the tests never activate a window and a widget outside the
    // active window uses that group.
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, paletteActiveText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, paletteDisabledText);
    QApplication::setPalette(palette);
}

void TestQMaterialIcon::init()
{
    // Also undoes a base colour set by hand in an earlier test, as setDark() replaces Base along
    // with the other colours.
    QMaterialIcon::instance()->setDark(false);
}

void TestQMaterialIcon::constructionState()
{
    QMaterialIcon *provider = QMaterialIcon::instance();
    QCOMPARE(QMaterialIcon::instance(), provider);
    QVERIFY(provider->fontRegistered);
    QVERIFY(provider->fontId >= 0);
    QCOMPARE(provider->families(), QStringList{QStringLiteral("Material Icons")});

    QFont font(provider->families().value(0));
    font.setPixelSize(24);
    // QFont::family() would just repeat the name asked for. QFontInfo gives the family in use, so
    // a silent substitute for a missing font is noticed.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("Material Icons"));
    // U+E145 is the code of "add" in the table below; finding it shows that the font holds the
    // icon glyphs and not just the name.
    QVERIFY(QFontMetrics(font).inFont(QChar(0xe145)));
}

void TestQMaterialIcon::codepointLookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<uint>("expected");

    // The glyphs the program's windows use.
    QTest::newRow("add") << "add" << true << 0xe145u;
    QTest::newRow("sync") << "sync" << true << 0xe627u;
    QTest::newRow("show_chart") << "show_chart" << true << 0xe6e1u;
    QTest::newRow("refresh") << "refresh" << true << 0xe5d5u;
    QTest::newRow("send") << "send" << true << 0xe163u;
    QTest::newRow("remove") << "remove" << true << 0xe15bu;
    QTest::newRow("clear") << "clear" << true << 0xe14cu;
    QTest::newRow("folder_open") << "folder_open" << true << 0xe2c8u;
    QTest::newRow("save") << "save" << true << 0xe161u;
    QTest::newRow("autorenew") << "autorenew" << true << 0xe863u;
    QTest::newRow("system_update_alt") << "system_update_alt" << true << 0xe8d7u;
    QTest::newRow("memory") << "memory" << true << 0xe322u;
    QTest::newRow("launch") << "launch" << true << 0xe895u;
    QTest::newRow("sd_storage") << "sd_storage" << true << 0xe1c2u;

    // Names that are not found give 0, and so can a name that is in the table, as
    // codepointListParsing() shows. The flag is what tells the two apart.
    QTest::newRow("unknown") << "no_such_glyph" << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
    QTest::newRow("case matters") << "ADD" << false << 0u;
    QTest::newRow("surrounding space") << " add" << false << 0u;
}

void TestQMaterialIcon::codepointLookup()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(uint, expected);

    // Starts as the opposite of the expected answer, so a lookup that left the flag untouched
    // would fail.
    bool found = !known;
    QCOMPARE(QMaterialIcon::codepoint(name, &found), expected);
    QCOMPARE(found, known);
    // The flag is optional; without it the same value has to come back.
    QCOMPARE(QMaterialIcon::codepoint(name), expected);
}

void TestQMaterialIcon::codepointListParsing()
{
    QMaterialIcon *provider = QMaterialIcon::instance();
    // The list is read into the shared table and its entries remain there, so the made-up names
    // start with tst_ to keep clear of real glyph names.
    QByteArray list;
    list += "tst_plain f001\n";
    list += "   tst_padded    f002   \n";
    // A third part makes the line invalid as a whole; it is not cut down to the first two.
    list += "tst_three f003 extra\n";
    list += "tst_lonely\n";
    list += "\n";
    // Having two parts is enough to be entered: the name becomes known, and the code that is not
    // hexadecimal is stored as 0.
    list += "tst_nothex zz12\n";
    list += "tst_upper ABCD\n";
    // The length is given because the constructor would otherwise stop at the NUL. It counts 12
    // bytes before the NUL, the NUL, 15 after it and the line feed, 29 in all. The rest of the
    // line after the NUL is ignored, so tst_hidden stays unknown.
    list += QByteArray("tst_nul f004\0tst_hidden f005\n", 29);
    // A single byte E9 is not valid UTF-8. Names are read as Latin-1, so the lookup further down
    // finds this one with U+00E9.
    list += "tst_latin\xe9 f006\n";
    list += "tst_plain f007\n"; // a later line replaces an earlier one
    list += "tst_tab\tf008\n";  // only spaces separate the parts
    list += "tst_last f009";    // no final line feed
    QBuffer buffer(&list);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    provider->readCodepoints(buffer);

    struct Expect
    {
        const char *name;
        bool known;
        uint value;
    };
    // The tab line is looked up under its whole text, which is not known either: without a space
    // it is a single part and is dropped like tst_lonely.
    const Expect cases[] = {
        {"tst_plain", true, 0xf007}, {"tst_padded", true, 0xf002}, {"tst_three", false, 0},
        {"tst_lonely", false, 0},    {"tst_nothex", true, 0},      {"tst_upper", true, 0xabcd},
        {"tst_nul", true, 0xf004},   {"tst_hidden", false, 0},     {"tst_tab\tf008", false, 0},
        {"tst_last", true, 0xf009},
    };
    for (const Expect &e : cases) {
        bool found = false;
        const uint value = QMaterialIcon::codepoint(QString::fromLatin1(e.name), &found);
        // The name is passed as the message because a failure inside a loop has no data row to
        // identify it.
        QVERIFY2(found == e.known && value == e.value, e.name);
    }
    bool found = false;
    QCOMPARE(QMaterialIcon::codepoint(QStringLiteral("tst_latin") + QChar(0xe9), &found), 0xf006u);
    QVERIFY(found);

    // Reading the list again does not clear what was read before.
    QCOMPARE(QMaterialIcon::codepoint(QStringLiteral("add")), 0xe145u);
}

void TestQMaterialIcon::glyphPixelSize_data()
{
    QTest::addColumn<int>("iconSize");
    QTest::addColumn<int>("pixelSize");

    // The glyph is four fifths of the icon's height, rounded to the nearest pixel. The rows cover
    // both directions: 19.2 and 38.4 go down, 12.8 and 25.6 go up.
    QTest::newRow("24 px") << 24 << 19; // 19.2
    QTest::newRow("16 px") << 16 << 13; // 12.8
    QTest::newRow("32 px") << 32 << 26; // 25.6
    QTest::newRow("48 px") << 48 << 38; // 38.4
}

void TestQMaterialIcon::glyphPixelSize()
{
    QFETCH(int, iconSize);
    QFETCH(int, pixelSize);

    const QString family = QMaterialIcon::instance()->families().value(0);
    const QSize size(iconSize, iconSize);
    const QIcon icon = QMaterialIcon::icon(QStringLiteral("add"), QColor(Qt::black), QString());
    QVERIFY(!icon.isNull());
    const QImage painted = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(painted.size(), size);
    const QVector<QRgb> pixels = argbPixels(painted);
    // Counts pixels with any ink at all. Needing more than iconSize of them rules out an empty
    // icon that happens to match an empty reference.
    const auto inked =
        std::count_if(pixels.cbegin(), pixels.cend(), [](QRgb pixel) { return qAlpha(pixel) > 0; });
    QVERIFY2(inked > iconSize, qPrintable(QString::number(inked)));

    auto reference = [&](int px) {
        return paintDirectly(family, px, 0xe145, size, Qt::black)
            .convertToFormat(QImage::Format_ARGB32);
    };
    // Both sides are brought to the same format first, so that a difference means different
    // pixels.
    QCOMPARE(painted, reference(pixelSize));
    // The neighbouring sizes render differently, so the comparison above tells them apart.
    QVERIFY(painted != reference(pixelSize - 1));
    QVERIFY(painted != reference(pixelSize + 1));

    // A non-square rectangle sizes the glyph by its height.
    const QImage wide = icon.pixmap(QSize(iconSize * 2, iconSize)).toImage();
    // For the 24 px row the icon is 48 by 24 and the glyph is still 19 px. Sizing it by the width
    // would give 38.
    QCOMPARE(wide.convertToFormat(QImage::Format_ARGB32),
             paintDirectly(family, pixelSize, 0xe145, QSize(iconSize * 2, iconSize), Qt::black)
                 .convertToFormat(QImage::Format_ARGB32));
}

void TestQMaterialIcon::glyphAndStateSelection()
{
    const QString family = QMaterialIcon::instance()->families().value(0);
    const QSize size(24, 24);
    // With two names the first is the glyph for the On state and the second the one for Off: "add"
    // (e145) when checked, "remove" (e15b) otherwise.
    const QIcon icon = QMaterialIcon::icon(QStringLiteral("add"), QStringLiteral("remove"),
                                           QColor(Qt::black), QString());
    // The black passed to icon() applies to the Off state. The On state takes the provider's
    // Checked colour even when a colour is given.
    const QColor checked = QMaterialIcon::instance()->color(QMaterialIcon::Checked);

    QCOMPARE(icon.pixmap(size, QIcon::Normal, QIcon::On).toImage(),
             paintDirectly(family, 19, 0xe145, size, checked));
    QCOMPARE(icon.pixmap(size, QIcon::Normal, QIcon::Off).toImage(),
             paintDirectly(family, 19, 0xe15b, size, Qt::black));

    // An unknown name paints U+0000 rather than some other glyph.
    const QIcon unknown =
        QMaterialIcon::icon(QStringLiteral("no_such_glyph"), QColor(Qt::black), QString());
    // An unknown name still gives a real icon; a null icon is what a missing font leads to, as
    // unregisteredFontGivesNullIcons() shows.
    QVERIFY(!unknown.isNull());
    QCOMPARE(unknown.pixmap(size).toImage(), paintDirectly(family, 19, 0, size, Qt::black));
}

void TestQMaterialIcon::setDarkColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("dark Base") << true << int(QMaterialIcon::Base) << QColor(Qt::white);
    QTest::newRow("dark Checked") << true << int(QMaterialIcon::Checked) << QColor("#A5D6A7");
    QTest::newRow("dark Success") << true << int(QMaterialIcon::Success) << QColor("#A5D6A7");
    QTest::newRow("dark Warning") << true << int(QMaterialIcon::Warning) << QColor("#FF9800");
    QTest::newRow("dark Error") << true << int(QMaterialIcon::Error) << QColor("#F44336");
    QTest::newRow("light Base") << false << int(QMaterialIcon::Base) << QColor(Qt::black);
    QTest::newRow("light Checked") << false << int(QMaterialIcon::Checked) << QColor("#4CAF50");
    QTest::newRow("light Success") << false << int(QMaterialIcon::Success) << QColor("#4CAF50");
    QTest::newRow("light Warning") << false << int(QMaterialIcon::Warning) << QColor("#FFCC80");
    QTest::newRow("light Error") << false << int(QMaterialIcon::Error) << QColor("#EF9A9A");
}

void TestQMaterialIcon::setDarkColours()
{
    QFETCH(bool, dark);
    QFETCH(int, role);
    QFETCH(QColor, expected);

    QMaterialIcon *provider = QMaterialIcon::instance();
    provider->setDark(!dark); // the other set first, so the row proves setDark replaced it
    provider->setDark(dark);
    QCOMPARE(provider->color(QMaterialIcon::Color(role)), expected);
}

void TestQMaterialIcon::basePropertyAndEnum()
{
    QMaterialIcon *provider = QMaterialIcon::instance();
    // Written and read by property name as well as through color(), so both routes must reach the
    // same stored colour.
    QVERIFY(provider->setProperty("base", QColor(Qt::magenta)));
    QCOMPARE(provider->color(QMaterialIcon::Base), QColor(Qt::magenta));
    QCOMPARE(provider->property("base").value<QColor>(), QColor(Qt::magenta));

    // Reading the enum through QMetaEnum works because it is registered with the meta-object
    // system; the numbers below fix the order of its values.
    const QMetaEnum e = QMetaEnum::fromType<QMaterialIcon::Color>();
    QCOMPARE(e.keyCount(), 5);
    QCOMPARE(e.keyToValue("Base"), 0);
    QCOMPARE(e.keyToValue("Checked"), 1);
    QCOMPARE(e.keyToValue("Success"), 2);
    QCOMPARE(e.keyToValue("Warning"), 3);
    QCOMPARE(e.keyToValue("Error"), 4);
}

void TestQMaterialIcon::engineColours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("checkedColour");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("state");
    QTest::addColumn<QColor>("expected");

    // The rows spell out an order of choice. Disabled and Selected take the palette's colour
    // whatever else is set. Otherwise On uses the checked colour if there is one, then comes the
    // icon's own colour, and last the palette's normal text colour.
    const QColor base(Qt::blue);
    const QColor checked(Qt::darkGreen);
    QTest::newRow("normal off") << base << checked << int(QIcon::Normal) << int(QIcon::Off) << base;
    QTest::newRow("normal on") << base << checked << int(QIcon::Normal) << int(QIcon::On)
                               << checked;
    QTest::newRow("active on") << base << checked << int(QIcon::Active) << int(QIcon::On)
                               << checked;
    QTest::newRow("active off") << base << checked << int(QIcon::Active) << int(QIcon::Off) << base;
    // A default-constructed QColor is invalid, which here stands for a colour that was not given.
    QTest::newRow("normal on, no checked colour")
        << base << QColor() << int(QIcon::Normal) << int(QIcon::On) << base;
    QTest::newRow("disabled off") << base << checked << int(QIcon::Disabled) << int(QIcon::Off)
                                  << paletteDisabledText;
    QTest::newRow("disabled on") << base << checked << int(QIcon::Disabled) << int(QIcon::On)
                                 << paletteDisabledText;
    QTest::newRow("selected on") << base << checked << int(QIcon::Selected) << int(QIcon::On)
                                 << paletteActiveText;
    QTest::newRow("selected off") << base << checked << int(QIcon::Selected) << int(QIcon::Off)
                                  << paletteActiveText;
    QTest::newRow("no colour falls back to palette")
        << QColor() << checked << int(QIcon::Normal) << int(QIcon::Off) << paletteActiveText;
    QTest::newRow("no colour, on")
        << QColor() << checked << int(QIcon::Normal) << int(QIcon::On) << checked;
}

void TestQMaterialIcon::engineColours()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, checkedColour);
    QFETCH(int, mode);
    QFETCH(int, state);
    QFETCH(QColor, expected);

    // "stop" is a filled square: plenty of fully covered pixels.
    const quint16 glyph = quint16(QMaterialIcon::codepoint(QStringLiteral("stop")));
    // The same glyph serves On and Off, so a change of state can show up in the colour alone.
    QFontIconEngine engine(QMaterialIcon::instance()->families().value(0), glyph, glyph, colour,
                           checkedColour);
    const QImage image =
        engine.pixmap(QSize(24, 24), QIcon::Mode(mode), QIcon::State(state)).toImage();
    // Exactly one solid colour, and the expected one: a style effect laid over disabled or
    // selected icons would bring in others.
    QCOMPARE(opaqueColours(image), QSet<QRgb>{expected.rgba()});

    // A clone paints the same.
    QScopedPointer<QIconEngine> copy(engine.clone());
    QCOMPARE(copy->pixmap(QSize(24, 24), QIcon::Mode(mode), QIcon::State(state)).toImage(), image);
}

void TestQMaterialIcon::iconColoursAreCopied()
{
    QMaterialIcon *provider = QMaterialIcon::instance();
    const QString stop = QStringLiteral("stop");
    const QSize size(24, 24);

    // An invalid colour asks for the provider's current Base, unlike the tests that pass a colour
    // of their own.
    const QIcon before = QMaterialIcon::icon(stop, QColor(), QString());
    provider->setDark(true);
    const QIcon after = QMaterialIcon::icon(stop, QColor(), QString());

    QCOMPARE(opaqueColours(after.pixmap(size).toImage()), QSet<QRgb>{QColor(Qt::white).rgba()});
    QCOMPARE(opaqueColours(after.pixmap(size, QIcon::Normal, QIcon::On).toImage()),
             QSet<QRgb>{QColor("#A5D6A7").rgba()});
    // Icons take their colours when they are made, so this one stays black after the switch to
    // dark. Code that changes the appearance has to create its icons again to recolour them.
    QCOMPARE(opaqueColours(before.pixmap(size).toImage()), QSet<QRgb>{QColor(Qt::black).rgba()});
    QCOMPARE(opaqueColours(before.pixmap(size, QIcon::Normal, QIcon::On).toImage()),
             QSet<QRgb>{QColor("#4CAF50").rgba()});

    // The base property feeds the same path as the appearance.
    provider->setBase(QColor(Qt::cyan));
    QCOMPARE(opaqueColours(QMaterialIcon::icon(stop, QColor(), QString()).pixmap(size).toImage()),
             QSet<QRgb>{QColor(Qt::cyan).rgba()});
}

void TestQMaterialIcon::explicitColourAndFamily()
{
    const QSize size(24, 24);
    const QString stop = QStringLiteral("stop");
    const QIcon red = QMaterialIcon::icon(stop, QColor(Qt::red), QString());
    // The given colour replaces Base for this icon; the provider's own colours are not involved in
    // the Off state.
    QCOMPARE(opaqueColours(red.pixmap(size).toImage()), QSet<QRgb>{QColor(Qt::red).rgba()});

    // A given family is used as it is: with a text font the codepoint of
    // "add" is not the plus sign of the icon font.
    const QString textFamily = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    const QIcon other = QMaterialIcon::icon(QStringLiteral("add"), QColor(Qt::black), textFamily);
    const QIcon own = QMaterialIcon::icon(QStringLiteral("add"), QColor(Qt::black), QString());
    // The sizing rule does not depend on the family: a 24 px icon uses a 19 px glyph here too.
    QCOMPARE(other.pixmap(size).toImage(), paintDirectly(textFamily, 19, 0xe145, size, Qt::black));
    QVERIFY(other.pixmap(size).toImage() != own.pixmap(size).toImage());
}

void TestQMaterialIcon::buttonStates()
{
    QMaterialIcon *provider = QMaterialIcon::instance();
    const QColor base = provider->color(QMaterialIcon::Base);
    const QColor checked = provider->color(QMaterialIcon::Checked);

    QToolButton button;
    button.setToolButtonStyle(Qt::ToolButtonIconOnly);
    button.setIconSize(QSize(24, 24));
    button.setCheckable(true);
    // Neither colour nor family is given, so the button should show the provider's Base and
    // Checked colours in the icon font.
    QMaterialIcon::assignIcon(QStringLiteral("stop"), &button, QColor(), QString());
    QVERIFY(!button.icon().isNull());
    // Leaves room for the 24 px icon inside the button's frame, so the icon is not cut off in the
    // shots.
    button.resize(40, 40);

    // grab() renders the button without putting it on the screen, so the state comes from the
    // calls in this test and not from focus or the mouse.
    QImage shot = button.grab().toImage();
    QVERIFY(hasColour(shot, base));
    QVERIFY(!hasColour(shot, checked));

    button.setChecked(true);
    shot = button.grab().toImage();
    QVERIFY(hasColour(shot, checked));
    QVERIFY(!hasColour(shot, base));

    // The button is still checked here. Disabled wins over checked, as in the "disabled on" row of
    // engineColours().
    button.setEnabled(false);
    shot = button.grab().toImage();
    QVERIFY(hasColour(shot, paletteDisabledText));
    QVERIFY(!hasColour(shot, checked));

    button.setChecked(false);
    shot = button.grab().toImage();
    QVERIFY(hasColour(shot, paletteDisabledText));
    QVERIFY(!hasColour(shot, base));

    // Two names: the checked button shows the On glyph.
    QToolButton pair;
    // This button is not made checkable; its icon is asked for each state directly, which is
    // enough to see which name went where.
    pair.setIconSize(QSize(24, 24));
    QMaterialIcon::assignIcon(QStringLiteral("add"), QStringLiteral("remove"), &pair, QColor(),
                              QString());
    const QString family = provider->families().value(0);
    // The second name is the Off glyph, painted in Base. The first is the On glyph, painted in
    // Checked.
    QCOMPARE(pair.icon().pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off).toImage(),
             paintDirectly(family, 19, 0xe15b, QSize(24, 24), base));
    QCOMPARE(pair.icon().pixmap(QSize(24, 24), QIcon::Normal, QIcon::On).toImage(),
             paintDirectly(family, 19, 0xe145, QSize(24, 24), checked));
}

void TestQMaterialIcon::assignToAction()
{
    const QString family = QMaterialIcon::instance()->families().value(0);
    const QSize size(16, 16);

    QAction single;
    QMaterialIcon::assignIcon(QStringLiteral("save"), &single, QColor(Qt::black), QString());
    // For 16 px the glyph is 13 px, from 12.8 rounded up; e161 is the code of "save".
    QCOMPARE(single.icon().pixmap(size).toImage(),
             paintDirectly(family, 13, 0xe161, size, Qt::black));

    QAction pair;
    QMaterialIcon::assignIcon(QStringLiteral("save"), QStringLiteral("folder_open"), &pair,
                              QColor(Qt::black), QString());
    // The order of names is the same for actions as for buttons: the second one, "folder_open"
    // (e2c8), is shown while the action is off.
    QCOMPARE(pair.icon().pixmap(size, QIcon::Normal, QIcon::Off).toImage(),
             paintDirectly(family, 13, 0xe2c8, size, Qt::black));
}

void TestQMaterialIcon::unregisteredFontGivesNullIcons()
{
    QMaterialIcon *provider = QMaterialIcon::instance();
    // The id becomes -1 when the font is removed, which marks it as not loaded and lets a second
    // call do nothing.
    provider->unloadFont();
    QCOMPARE(provider->fontId, -1);
    provider->unloadFont(); // nothing left to remove
    QCOMPARE(provider->fontId, -1);

    // Without the font a null icon is returned, not one that would paint the codepoint in some
    // substitute font.
    QVERIFY(QMaterialIcon::icon(QStringLiteral("add"), QColor(), QString()).isNull());
    QVERIFY(
        QMaterialIcon::icon(QStringLiteral("add"), QStringLiteral("remove"), QColor(), QString())
            .isNull());
    QToolButton button;
    button.setText(QStringLiteral("Rescan"));
    QMaterialIcon::assignIcon(QStringLiteral("sync"), &button, QColor(), QString());
    // assignIcon() passes the null icon on, so buttons and actions simply end up without one.
    QVERIFY(button.icon().isNull());
    QAction action;
    QMaterialIcon::assignIcon(QStringLiteral("sync"), &action, QColor(), QString());
    QVERIFY(action.icon().isNull());

    // The table survives; registering again brings the icons back.
    QCOMPARE(QMaterialIcon::codepoint(QStringLiteral("sync")), 0xe627u);
    // Needed by the tests after this one too, since they share the provider and take the family
    // from it.
    provider->loadFont();
    QVERIFY(provider->fontId >= 0);
    const QIcon icon = QMaterialIcon::icon(QStringLiteral("stop"), QColor(Qt::black), QString());
    QVERIFY(!icon.isNull());
    // A non-null icon could still paint nothing; solid black pixels show that the glyph is there
    // again.
    QCOMPARE(opaqueColours(icon.pixmap(QSize(24, 24)).toImage()),
             QSet<QRgb>{QColor(Qt::black).rgba()});
}

namespace {
// At namespace scope because a Qt message handler is a plain function pointer and cannot carry
// captured state.
QStringList capturedWarnings;
void captureWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Warnings and anything more severe are collected, while debug and info messages are dropped
    // so that they cannot fail the test.
    if (type != QtDebugMsg && type != QtInfoMsg)
        capturedWarnings << message;
}
} // namespace

void TestQMaterialIcon::tinyAndEmptySizes()
{
    const quint16 glyph = quint16(QMaterialIcon::codepoint(QStringLiteral("stop")));
    QFontIconEngine engine(QMaterialIcon::instance()->families().value(0), glyph, glyph,
                           QColor(Qt::black), QColor());
    capturedWarnings.clear();
    // The handler in place before is kept, so that the test framework's own message output can be
    // put back afterwards.
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);

    QPixmap canvas(10, 10);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // Four fifths of a height of 0 is a pixel size of 0, which QFont::setPixelSize() rejects with
    // a warning. The engine has to stop before it gets that far, and the canvas must stay
    // untouched.
    engine.paint(&painter, QRect(0, 0, 10, 0), QIcon::Normal, QIcon::Off);
    painter.end();
    const QPixmap empty = engine.pixmap(QSize(0, 0), QIcon::Normal, QIcon::Off);
    // The smallest size that still has a glyph: 0.8 rounds to 1 px, so the font size is valid and
    // no warning is due.
    const QPixmap one = engine.pixmap(QSize(1, 1), QIcon::Normal, QIcon::Off);

    // Restored before the checks, because a failing QCOMPARE returns at once and would leave the
    // capturing handler installed.
    qInstallMessageHandler(previous);
    QCOMPARE(capturedWarnings, QStringList());
    QVERIFY(opaqueColours(canvas.toImage()).isEmpty());
    // An empty size gives a null pixmap, while a size of 1 by 1 gives a pixmap of exactly that
    // size.
    QVERIFY(empty.isNull());
    QCOMPARE(one.size(), QSize(1, 1));
}

QTEST_MAIN(TestQMaterialIcon)
#include "tst_qmaterialicon.moc"
