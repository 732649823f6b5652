#include "appshell.h"

#include "qmaterialicon.h"
#include "vorlan2resources.h"

#include <QApplication>
#include <QIcon>

QCommandLineParser commandLineParser;

void skipOpenGlOnX11()
{
    // Every window here is drawn by the raster engine, yet Qt 5's X11
    // platform loads GLX with the first window (Qt 6 waits for a window that
    // asks for OpenGL), and with it the system's OpenGL driver (Mesa's
    // llvmpipe on a machine without a GPU): about 100 ms of CPU and 50 MB of
    // memory per start, for nothing this program draws. The variable is only
    // read by the X11 platform, and it stays set for the process, since the
    // mode loop makes a new application object (and X11 connection) per run.
    // Nothing here starts other programs that would inherit it.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", QByteArrayLiteral("none"));
}

void setApplicationIdentity(QApplication &app)
{
    initVorlan2Resources();
    setCoreApplicationIdentity();
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath());
    app.setWindowIcon(QIcon(QStringLiteral(":/vorlan2.ico")));
    // Wayland desktops find the menu entry, and so the icon and name, of a
    // window by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral(VORLAN2_APP_ID));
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
