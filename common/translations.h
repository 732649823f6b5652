#pragma once

#include <QList>
#include <QString>

class QSettings;
class QTranslator;

// A language as the store and "--lang" may give it: "ru", "en", "ru_RU",
// "sr_Latn_RS", "es_419" and the like. Anything else is not used to look for
// translation files (a "*" would match them as a pattern, 64 KiB of text takes
// Qt's file search many seconds).
bool isPlausibleLocaleName(const QString &name);

// Installs Qt's base translation and the application's own for the stored
// interface language; the caller removes and deletes what it gets back.
QList<QTranslator *> loadTranslations(QSettings *settings, const QString &directoryName);

// The same for a language given outright (the command-line tool's "--lang",
// which applies to one run and is not stored); an implausible name falls
// back to the system's language.
QList<QTranslator *> loadTranslationsFor(const QString &language, const QString &directoryName);

// Removes what loadTranslations installed and deletes it.
void unloadTranslations(const QList<QTranslator *> &translators);
