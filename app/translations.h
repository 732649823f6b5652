#pragma once

#include <QList>
#include <QString>

class QSettings;
class QTranslator;

// Installs Qt's base translation and the application's own for the stored
// interface language; the caller removes and deletes what it gets back.
QList<QTranslator *> loadTranslations(QSettings *settings, const QString &directoryName);

// Removes what loadTranslations installed and deletes it.
void unloadTranslations(const QList<QTranslator *> &translators);
