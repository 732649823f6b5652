/*
 * Loads an icon font and its name table from resources once, then builds icons from glyph names.
 * The first call of instance() constructs the provider, which registers the font and parses the
 * list; later lookups only read the resulting table. The icon() functions resolve names and
 * colours at the moment of the call and give copies to a new QFontIconEngine, so later colour
 * changes do not reach icons already made. The assignIcon() functions are thin wrappers that set
 * such an icon on a button or an action.
 */
#include "qmaterialicon.h"

#include "qfonticonengine.h"
#include "vorlan2resources.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cstring>

static const char fontResource[] = ":/qtmf/latest/MaterialIcons-Regular.ttf";
static const char codepointResource[] = ":/qtmf/latest/codepoints";

static bool haveGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

QMaterialIcon *QMaterialIcon::instance()
{
    // Built on the first call, so the first caller should come after the GUI application exists;
    // otherwise loadFont() leaves fontId at -1.
    static QMaterialIcon provider;
    return &provider;
}

QMaterialIcon::QMaterialIcon()
    : colors{QColor(Qt::black), QColor(Qt::green), QColor(Qt::green), QColor(Qt::darkYellow),
             QColor(Qt::red)}
{
    // Comes before loadFont(), which opens both files by their resource paths.
    initVorlan2Resources();
    loadFont();
    // Without a registered font every icon is null; a cleared flag makes the
    // next run try the registration again instead of trusting this one.
    fontRegistered = fontId >= 0;
}

QMaterialIcon::~QMaterialIcon()
{
    unloadFont();
}

void QMaterialIcon::loadFont()
{
    // The font database lives in the GUI application; without one Qt would
    // dereference a missing platform integration.
    if (!haveGuiApplication()) {
        fontId = -1;
        return;
    }
    fontId = QFontDatabase::addApplicationFont(QString::fromLatin1(fontResource));
    // The code point list is not read without a font, since icon() returns a null icon then
    // anyway.
    if (fontId < 0)
        return;
    fontFamilies = QFontDatabase::applicationFontFamilies(fontId);

    QFile file(QString::fromLatin1(codepointResource));
    // The font stays registered if the list cannot be opened; the names are then unknown and
    // resolve to 0.
    if (!file.open(QIODevice::ReadOnly))
        return;
    readCodepoints(file);
}

namespace {
// What QString::trimmed() drops from a Latin-1 text.
bool isLatin1Space(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u == ' ' || (u >= '\t' && u <= '\r') || u == 0x85 || u == 0xa0;
}
} // namespace

// The list has over 2000 lines and is read while the first window is built:
// it is taken apart in place, one name string per line, instead of through a
// string list per line (which cost about five times as much).
void QMaterialIcon::readCodepoints(QIODevice &file)
{
    const QByteArray all = file.readAll();
    const char *p = all.constData();
    const char *const end = p + all.size();
    // One slot per line break, plus one for a last line without a break, keeps the hash from
    // growing repeatedly during the loop.
    codepoints.reserve(codepoints.size() + int(all.count('\n')) + 1);
    while (p < end) {
        const char *lineEnd = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        // Fixed before the NUL check and the trimming move lineEnd back; otherwise the cut-off
        // rest would be parsed as a line of its own.
        const char *next = lineEnd < end ? lineEnd + 1 : end;
        // A NUL ends the line's text.
        if (const void *nul = std::memchr(p, '\0', size_t(lineEnd - p)))
            lineEnd = static_cast<const char *>(nul);
        while (p < lineEnd && isLatin1Space(*p))
            ++p;
        while (lineEnd > p && isLatin1Space(lineEnd[-1]))
            --lineEnd;
        // Exactly two parts between spaces; other white space belongs to them.
        const char *nameEnd = static_cast<const char *>(std::memchr(p, ' ', size_t(lineEnd - p)));
        if (nameEnd) {
            const char *value = nameEnd;
            while (value < lineEnd && *value == ' ')
                ++value;
            // A line "home e88a" is stored as home with 0xe88a, while "a b c" is skipped because a
            // space follows its second part. Several spaces between the two parts count as one
            // separator.
            if (!std::memchr(value, ' ', size_t(lineEnd - value))) {
                bool ok = false;
                const uint number =
                    QByteArray::fromRawData(value, int(lineEnd - value)).toUInt(&ok, 16);
                // A value that is not hexadecimal is stored as 0, so the name still counts as
                // found. A name that occurs again takes the later value.
                codepoints.insert(QString::fromLatin1(p, int(nameEnd - p)), ok ? number : 0);
            }
        }
        p = next;
    }
}

void QMaterialIcon::unloadFont()
{
    // Makes a second call harmless, as fontId is reset below. The family names and code points
    // stay in memory.
    if (fontId < 0)
        return;
    QFontDatabase::removeApplicationFont(fontId);
    fontId = -1;
}

void QMaterialIcon::setDark(bool dark)
{
    if (dark) {
        // The entries must keep the order of the Color enum, which is used as the index. The whole
        // list is replaced, so a colour given to setBase() is lost here.
        colors = {QColor(Qt::white), QColor("#A5D6A7"), QColor("#A5D6A7"), QColor("#FF9800"),
                  QColor("#F44336")};
    } else {
        colors = {QColor(Qt::black), QColor("#4CAF50"), QColor("#4CAF50"), QColor("#FFCC80"),
                  QColor("#EF9A9A")};
    }
}

QColor QMaterialIcon::color(Color role) const
{
    // value() returns an invalid colour for a role outside the list, where at() would assert.
    return colors.value(role);
}

QColor QMaterialIcon::base() const
{
    return colors.at(Base);
}

void QMaterialIcon::setBase(const QColor &color)
{
    colors[Base] = color;
}

QStringList QMaterialIcon::families() const
{
    return fontFamilies;
}

uint QMaterialIcon::codepoint(const QString &name, bool *found)
{
    const QHash<QString, uint> &table = instance()->codepoints;
    const auto it = table.constFind(name);
    // The found flag separates an unknown name from one whose stored value is 0, as both return 0.
    const bool known = it != table.constEnd();
    if (found)
        *found = known;
    return known ? it.value() : 0;
}

QIcon QMaterialIcon::icon(const QString &nameOn, const QString &nameOff, const QColor &color,
                          const QString &family)
{
    const QMaterialIcon *provider = instance();
    if (provider->fontId < 0)
        return QIcon();
    const QString fontFamily = family.isEmpty() ? provider->fontFamilies.value(0) : family;
    const auto glyphOn = static_cast<quint16>(codepoint(nameOn));
    const auto glyphOff = static_cast<quint16>(codepoint(nameOff));
    // Only the unchecked colour can be chosen by the caller: in the On state the engine prefers
    // the provider's Checked colour, which is passed along below.
    const QColor glyphColor = color.isValid() ? color : provider->color(Base);
    return QIcon(
        new QFontIconEngine(fontFamily, glyphOn, glyphOff, glyphColor, provider->color(Checked)));
}

QIcon QMaterialIcon::icon(const QString &name, const QColor &color, const QString &family)
{
    // With the same glyph for both states, only the colour tells a checked icon from an unchecked
    // one.
    return icon(name, name, color, family);
}

void QMaterialIcon::assignIcon(const QString &nameOn, const QString &nameOff,
                               QAbstractButton *button, const QColor &color, const QString &family)
{
    button->setIcon(icon(nameOn, nameOff, color, family));
}

void QMaterialIcon::assignIcon(const QString &nameOn, const QString &nameOff, QAction *action,
                               const QColor &color, const QString &family)
{
    action->setIcon(icon(nameOn, nameOff, color, family));
}

void QMaterialIcon::assignIcon(const QString &name, QAbstractButton *button, const QColor &color,
                               const QString &family)
{
    button->setIcon(icon(name, name, color, family));
}

void QMaterialIcon::assignIcon(const QString &name, QAction *action, const QColor &color,
                               const QString &family)
{
    action->setIcon(icon(name, name, color, family));
}
