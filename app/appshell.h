#pragma once

#include "appidentity.h"

#include <QCommandLineParser>

class QApplication;

// Before the first application object: on X11 no OpenGL is loaded for
// windows that never draw with it. A value the user set is kept.
void skipOpenGlOnX11();

// Parsed once, in the first configurator run; later runs read its results.
extern QCommandLineParser commandLineParser;

// Sets the identity, plug-in path and window icon that every run's new
// application object needs.
void setApplicationIdentity(QApplication &app);

// The icon font belongs to the application object that existed when it was
// registered; a later run's new application object needs it registered again.
// True when it had to be registered again.
bool ensureIconFontRegistered();
