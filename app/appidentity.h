#pragma once

#include <QCommandLineParser>

class QApplication;

// The maker's domain-style name: it decides where the settings store lives.
constexpr const char kOrganisationName[] = "tesselworks.com";
constexpr const char kApplicationName[] = "Vorlan2";
constexpr const char kApplicationVersion[] = "2.2.0";

// Parsed once, in the first configurator run; later runs read its results.
extern QCommandLineParser commandLineParser;

// Sets the identity, plug-in path and window icon that every run's new
// application object needs.
void setApplicationIdentity(QApplication &app);

// The icon font belongs to the application object that existed when it was
// registered; a later run's new application object needs it registered again.
void ensureIconFontRegistered();
