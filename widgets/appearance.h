#pragma once

#include <QString>

class QCommandLineParser;

// The dark or light appearance is decided once per process; widgets read it
// when they are built and keep their colours.
bool isDarkTheme();
bool detectDarkTheme();
void addAppearanceOptions(QCommandLineParser &parser);
bool setupAppearance(QCommandLineParser *parser, const QString &settingsKey);
void applyDarkPalette();
void applyDarkIfNeeded();
