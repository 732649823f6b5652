#include "translations.h"

#include "settingskeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QTranslator>

#include <memory>

bool isPlausibleLocaleName(const QString &name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-z]{2,3}(?:[_-][A-Z][a-z]{3})?(?:[_-](?:[A-Z]{2}|[0-9]{3}))?")));
    return pattern.match(name).hasMatch();
}

QList<QTranslator *> loadTranslations(QSettings *settings, const QString &directoryName)
{
    QString language;
    {
        std::unique_ptr<QSettings> own;
        if (!settings) {
            own = std::make_unique<QSettings>();
            settings = own.get();
        }
        language = settings->value(QLatin1String(SettingsKeys::kLanguage), QLocale::system().name())
                       .toString();
    }
    return loadTranslationsFor(language, directoryName);
}

QList<QTranslator *> loadTranslationsFor(const QString &requested, const QString &directoryName)
{
    const QString language =
        isPlausibleLocaleName(requested) ? requested : QLocale::system().name();
    // Numbers follow the language of the texts around them (a decimal comma
    // in Russian), whatever the system's own locale is.
    QLocale::setDefault(QLocale(language));
    QList<QTranslator *> installed;

    auto *base = new QTranslator;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QString qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    const QString qtTranslations = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
    if (base->load(QStringLiteral("qt_") + language, qtTranslations)) {
        QCoreApplication::installTranslator(base);
        installed.append(base);
    } else {
        delete base;
    }

    const QDir dir(QStringLiteral(":/%1/").arg(directoryName));
    const auto catalogues = [&dir](const QString &prefix) {
        return dir.entryList(QStringList{QStringLiteral("*_%1*.qm").arg(prefix)}, QDir::Files,
                             QDir::Name | QDir::IgnoreCase);
    };
    QStringList entries = catalogues(language.section(QLatin1Char('_'), 0, 0));
    // A language without a catalogue of its own reads the English texts, whose
    // plural forms ("1 reply", "3 replies") only the English one holds.
    if (entries.isEmpty())
        entries = catalogues(QStringLiteral("en"));
    if (!entries.isEmpty()) {
        auto *own = new QTranslator;
        if (own->load(QStringLiteral(":/%1/%2").arg(directoryName, entries.constFirst()))) {
            QCoreApplication::installTranslator(own);
            installed.append(own);
        } else {
            delete own;
        }
    }
    return installed;
}

void unloadTranslations(const QList<QTranslator *> &translators)
{
    for (QTranslator *translator : translators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}
