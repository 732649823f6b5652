/*
 * Works out whether the program should look dark and, if so, gives the application a dark style,
 * palette and tooltip colours. The system's answer comes from the registry on Windows and from the
 * desktop portal elsewhere, and is kept in a file-wide flag that later calls read. setupAppearance
 * may replace that answer with the command line option or a stored setting. The option has to be
 * added to the parser before the arguments are parsed.
 */
#include "appearance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPalette>
#include <QSettings>
#include <QStyleFactory>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#endif

namespace {
bool darkMode = false;
// Tells a detected light result from no detection yet, since darkMode is false in both cases.
bool darkModeKnown = false;

const char kIgnoreDarkOption[] = "ignore-dark";

#ifndef Q_OS_WIN
// The XDG desktop portal tells which colour scheme the user prefers
// (0 no preference, 1 dark, 2 light). Without a session bus or portal the
// answer is "no preference", which gives the light appearance.
bool portalPrefersDark()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // A desktop without a portal must not hold up the start for long.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1500);
    // A call that times out or finds no portal comes back as an error message instead of a
    // ReplyMessage, so it ends here as light.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QVariant value = reply.arguments().constFirst();
    // Read() wraps the value in one variant more than the setting itself has.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok && scheme == 1;
}
#endif
} // namespace

bool isDarkTheme()
{
    if (darkModeKnown)
        return darkMode;
    darkMode = detectDarkTheme();
    return darkMode;
}

bool detectDarkTheme()
{
    // Only the flag is set here: the caller has to store the returned value in darkMode, as
    // isDarkTheme and setupAppearance do.
    darkModeKnown = true;
#ifdef Q_OS_WIN
    QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    // A missing value would also convert to 0, so isValid keeps it from counting as dark.
    return value.isValid() && value.toInt() == 0;
#else
    return portalPrefersDark();
#endif
}

void addAppearanceOptions(QCommandLineParser &parser)
{
    parser.addOption(
        QCommandLineOption(QString::fromLatin1(kIgnoreDarkOption),
                           QStringLiteral("Ignore the system-wide dark theme setting.")));
}

bool setupAppearance(QCommandLineParser *parser, const QString &settingsKey)
{
    if (!darkModeKnown)
        darkMode = detectDarkTheme();
    // The option wins over the stored setting, because this returns before the settings are read.
    if (parser && parser->isSet(QString::fromLatin1(kIgnoreDarkOption))) {
        darkMode = false;
        return true;
    }
    if (!settingsKey.isEmpty()) {
        QSettings settings;
        // The detected value is the fallback: a key never written keeps the system's choice, while
        // a stored false turns a dark system light.
        darkMode = settings.value(settingsKey, darkMode).toBool();
    }
    if (darkMode)
        applyDarkPalette();
    return true;
}

void applyDarkPalette()
{
    // Fusion draws its controls from the palette, whereas native styles may ignore parts of it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    const QColor window(53, 53, 53);
    const QColor blue(42, 130, 218);
    const QColor grey(128, 128, 128);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(25, 25, 25));
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, blue);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Link, blue);
    p.setColor(QPalette::Highlight, blue);
    p.setColor(QPalette::HighlightedText, Qt::black);
    // setColor without a group writes all groups, so the group colours must come after the general
    // ones. darker(200) halves 128, so active buttons get (64, 64, 64) instead of 53.
    p.setColor(QPalette::Active, QPalette::Button, grey.darker(200));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
    p.setColor(QPalette::Disabled, QPalette::WindowText, grey);
    p.setColor(QPalette::Disabled, QPalette::Text, grey);
    p.setColor(QPalette::Disabled, QPalette::Light, window);
    QApplication::setPalette(p);

    // The tooltip background #2a82da is the same blue as (42, 130, 218) above.
    qApp->setStyleSheet(QStringLiteral(
        "QToolTip { color: #ffffff; background-color: #2a82da; border: 1px solid white; }"));
}

// Does no detection itself: until isDarkTheme or setupAppearance has run, darkMode is false and
// nothing is applied.
void applyDarkIfNeeded()
{
    if (darkMode)
        applyDarkPalette();
}
