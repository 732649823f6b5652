/*
 * Gives a new application object its names, library path and icon, and reloads the icon font
 * unless it is marked as registered.
 */
#include "appidentity.h"

#include "qmaterialicon.h"
#include "vorlan2resources.h"

#include <QApplication>
#include <QIcon>

QCommandLineParser commandLineParser;

void setApplicationIdentity(QApplication &app)
{
    initVorlan2Resources();
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganisationName));
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kApplicationVersion));
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath());
    app.setWindowIcon(QIcon(QStringLiteral(":/vorlan2.ico")));
}

void ensureIconFontRegistered()
{
    QMaterialIcon *icons = QMaterialIcon::instance();
    // Reading the flag also clears it, so a true value spares one reload; unless it is set again,
    // the next call reloads.
    const bool fresh = icons->fontRegistered;
    icons->fontRegistered = false;
    if (!fresh) {
        icons->unloadFont();
        icons->loadFont();
    }
}
