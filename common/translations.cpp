#include "translations.h"

#include "settingskeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

#include <memory>

namespace {
bool isLower(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}
bool isUpper(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool isSeparator(QChar c)
{
    return c == QLatin1Char('_') || c == QLatin1Char('-');
}

// True when `count` characters of `name` from `at` all pass `test`.
bool run(const QString &name, int at, int count, bool (*test)(QChar))
{
    if (at + count > name.size())
        return false;
    for (int i = at; i < at + count; ++i) {
        if (!test(name.at(i)))
            return false;
    }
    return true;
}
} // namespace

// language[_Script][_TERRITORY]: "ru", "fil", "sr_Latn_RS", "zh-Hans", "es_419".
// Checked by hand: a regular expression is compiled at every start of both
// programs, and that alone cost a command-line run 10 % of its instructions.
bool isPlausibleLocaleName(const QString &name)
{
    int at = run(name, 0, 3, isLower) ? 3 : run(name, 0, 2, isLower) ? 2 : 0;
    if (at == 0)
        return false;
    if (at < name.size() && isSeparator(name.at(at)) && run(name, at + 1, 1, isUpper) &&
        run(name, at + 2, 3, isLower))
        at += 5;
    if (at < name.size() && isSeparator(name.at(at))) {
        if (run(name, at + 1, 2, isUpper) && at + 3 == name.size())
            at += 3;
        else if (run(name, at + 1, 3, isDigit))
            at += 4;
    }
    return at == name.size();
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

    // The catalogues matching "*_<prefix>*.qm", without case, by name. Matched
    // by hand: QDir's name filters compile to regular expressions, a cost at
    // every start of both programs.
    const QStringList all = QDir(QStringLiteral(":/%1/").arg(directoryName))
                                .entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    const auto catalogues = [&all](const QString &prefix) {
        const QString infix = QLatin1Char('_') + prefix;
        const QLatin1String suffix(".qm");
        QStringList matching;
        for (const QString &name : all) {
            if (name.endsWith(suffix, Qt::CaseInsensitive) &&
                QStringView(name)
                    .left(name.size() - suffix.size())
                    .contains(infix, Qt::CaseInsensitive))
                matching << name;
        }
        return matching;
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
