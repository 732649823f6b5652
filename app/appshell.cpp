#include "appshell.h"

#include "qmaterialicon.h"
#include "vorlan2resources.h"

#include <QApplication>
#include <QIcon>

QCommandLineParser commandLineParser;

void setApplicationIdentity(QApplication &app)
{
    initVorlan2Resources();
    setCoreApplicationIdentity();
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath());
    app.setWindowIcon(QIcon(QStringLiteral(":/vorlan2.ico")));
}

bool ensureIconFontRegistered()
{
    QMaterialIcon *icons = QMaterialIcon::instance();
    const bool fresh = icons->fontRegistered;
    icons->fontRegistered = false;
    if (fresh)
        return false;
    icons->unloadFont();
    icons->loadFont();
    return true;
}
