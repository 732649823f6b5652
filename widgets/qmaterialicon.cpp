#include "qmaterialicon.h"

#include "qfonticonengine.h"
#include "vorlan2resources.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

static const char fontResource[] = ":/qtmf/latest/MaterialIcons-Regular.ttf";
static const char codepointResource[] = ":/qtmf/latest/codepoints";

static bool haveGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

QMaterialIcon *QMaterialIcon::instance()
{
    static QMaterialIcon provider;
    return &provider;
}

QMaterialIcon::QMaterialIcon()
    : colors{QColor(Qt::black), QColor(Qt::green), QColor(Qt::green), QColor(Qt::darkYellow),
             QColor(Qt::red)}
{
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
    if (fontId < 0)
        return;
    fontFamilies = QFontDatabase::applicationFontFamilies(fontId);

    QFile file(QString::fromLatin1(codepointResource));
    if (!file.open(QIODevice::ReadOnly))
        return;
    readCodepoints(file);
}

void QMaterialIcon::readCodepoints(QIODevice &file)
{
    for (;;) {
        QByteArray raw = file.readLine();
        if (raw.isEmpty())
            break;
        const int nul = raw.indexOf('\0');
        if (nul >= 0)
            raw.truncate(nul);
        const QStringList parts =
            QString::fromLatin1(raw).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() != 2)
            continue;
        bool ok = false;
        const uint value = parts.at(1).toUInt(&ok, 16);
        codepoints.insert(parts.at(0), ok ? value : 0);
    }
}

void QMaterialIcon::unloadFont()
{
    if (fontId < 0)
        return;
    QFontDatabase::removeApplicationFont(fontId);
    fontId = -1;
}

void QMaterialIcon::setDark(bool dark)
{
    if (dark) {
        colors = {QColor(Qt::white), QColor("#A5D6A7"), QColor("#A5D6A7"), QColor("#FF9800"),
                  QColor("#F44336")};
    } else {
        colors = {QColor(Qt::black), QColor("#4CAF50"), QColor("#4CAF50"), QColor("#FFCC80"),
                  QColor("#EF9A9A")};
    }
}

QColor QMaterialIcon::color(Color role) const
{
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
    const QColor glyphColor = color.isValid() ? color : provider->color(Base);
    return QIcon(
        new QFontIconEngine(fontFamily, glyphOn, glyphOff, glyphColor, provider->color(Checked)));
}

QIcon QMaterialIcon::icon(const QString &name, const QColor &color, const QString &family)
{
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
