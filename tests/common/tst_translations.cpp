/*
 * Loads catalogues for a language, looks up a few texts while they are installed, takes them out
 * again and only then compares. The language comes either from the settings, as the program stores
 * it, or directly as an argument. Further slots check plural forms, which strings pass as locale
 * names, and what is left when the program's own catalogue directory does not exist. Translators
 * and the default locale are global to the process, so each slot that loads catalogues has to
 * remove them.
 */
#include "curvemessages.h"
#include "dfustatus.h"
#include "translations.h"
#include "vorlan2resources.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

// Which catalogues a stored language installs, and that they really translate.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this slot before the others, so the embedded catalogues are registered by the
    // time the first one is loaded.
    void initTestCase() { initVorlan2Resources(); }

    void languages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("russian");
        QTest::newRow("ru") << "ru" << true;
        QTest::newRow("ru_RU") << "ru_RU" << true;
        QTest::newRow("ru_UA") << "ru_UA" << true;
        QTest::newRow("en") << "en" << false;
        QTest::newRow("en_GB") << "en_GB" << false;
        // Has the shape of a locale name but no catalogue, so the source texts must stay.
        QTest::newRow("unknown") << "xx" << false;
        // Stored by an older version or by hand: not a locale name, not used.
        QTest::newRow("file pattern") << "*" << false;
        QTest::newRow("64 KiB") << QString(65536, QLatin1Char('r')) << false;
    }

    void languages()
    {
        QFETCH(QString, language);
        QFETCH(bool, russian);
        QSettings settings;
        settings.setValue(QStringLiteral("UI/Language"), language);

        const QList<QTranslator *> installed = loadTranslations(&settings, QStringLiteral("lang"));
        // The lookups have to happen before uninstall(); the strings they return stay valid
        // afterwards.
        const QString connect = QCoreApplication::translate("TSVorlan", "&Connect");
        const QString reset = QCoreApplication::translate("Main", "Reset settings");
        // Texts of the GUI-free libraries, in their own contexts, from the
        // same embedded catalogue.
        const QString bootloader = statusText(-1);
        const QString curve = CurveMessages::notAscending();
        // Numbers in the texts follow the same language.
        const QString decimal = QLocale().toString(3.5, 'f', 1);
        uninstall(installed);

        if (russian) {
            QVERIFY(!installed.isEmpty());
            QVERIFY2(connect != QLatin1String("&Connect"), qPrintable(connect));
            QVERIFY2(reset != QLatin1String("Reset settings"), qPrintable(reset));
            QVERIFY2(bootloader != QLatin1String("unknown error"), qPrintable(bootloader));
            QVERIFY2(curve != QLatin1String("Duty values must be in ascending order!"),
                     qPrintable(curve));
            // QLocale() is the default locale, so this checks that loading set it and did not
            // merely install translators.
            QCOMPARE(decimal, QStringLiteral("3,5"));
        } else {
            QCOMPARE(connect, QStringLiteral("&Connect"));
            QCOMPARE(bootloader, QStringLiteral("unknown error"));
            // The Russian rows run before these, so a default locale left over from them would
            // show here as "3,5".
            QCOMPARE(decimal, QStringLiteral("3.5"));
        }
        // Loading only reads the setting: even a value it cannot use, such as "*", stays as
        // stored.
        QCOMPARE(settings.value(QStringLiteral("UI/Language")).toString(), language);
    }

    // English has no "(s)": its plural forms come from a catalogue of their
    // own, which every language without one of its own reads as well.
    void pluralForms_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("ports");
        QTest::addColumn<QString>("bus");
        QTest::newRow("en, one") << "en" << 1 << "1 reply to the scan was malformed:"
                                 << "with 1 malformed reply and";
        QTest::newRow("en_GB, three") << "en_GB" << 3 << "3 replies to the scan were malformed:"
                                      << "with 3 malformed replies and";
        QTest::newRow("de, two") << "de" << 2 << "2 replies to the scan were malformed:"
                                 << "with 2 malformed replies and";
        // Russian has separate forms for 1, for 2 to 4 and for 5 and up, so a count of 5 needs the
        // third one.
        QTest::newRow("ru, five") << "ru" << 5 << "5 ответов на сканирование искажены:"
                                  << "5 искажёнными ответами";
    }

    void pluralForms()
    {
        QFETCH(QString, language);
        QFETCH(int, count);
        QFETCH(QString, ports);
        QFETCH(QString, bus);
        const QList<QTranslator *> installed =
            loadTranslationsFor(language, QStringLiteral("lang"));
        // A lookup needs the exact context and source text, so a change of the wording in the
        // program has to be repeated here. Without a catalogue only %n is replaced, which would
        // give "1 reply(s) to the scan were malformed" for a count of 1 and fail the row.
        const QString portsText = QCoreApplication::translate(
            "PortsCommand",
            "%n reply(s) to the scan were malformed: check the line settings (--baud, --parity, "
            "--stop) and the wiring.",
            nullptr, count);
        const QString busText = QCoreApplication::translate(
            "FlashCommand",
            "The bus at %1 answered the scan with %n malformed reply(s) and no device's "
            "identity: check the line settings (--baud, --parity, --stop) and the wiring.",
            nullptr, count);
        uninstall(installed);
        QVERIFY2(portsText.startsWith(ports), qPrintable(portsText));
        // The text starts before the count and still holds its unfilled %1, so the expected part
        // is searched for inside it.
        QVERIFY2(busText.contains(bus), qPrintable(busText));
    }

    void localeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plausible");
        // Accepted are two or three lower-case letters, then optionally a script such as Latn and
        // a region of two capitals or three digits, joined by "_" or "-".
        for (const char *name :
             {"ru", "en", "ru_RU", "fil", "sr_Latn_RS", "zh-Hans", "es_419", "ru-RU", "sr_Latn"})
            QTest::newRow(name) << name << true;
        // Near misses of that shape: wrong case, a part too long or too short, a trailing
        // separator, a second region, an encoding suffix, and characters that mean something in a
        // path or file pattern.
        for (const char *name :
             {"",         "C",       "RU",    "ru_ru",   "ru_RU.UTF-8", "../ru",  "*",
              "ru_*",     "Klingon", "ru RU", "russ",    "r",           "ru_",    "ru_Lat",
              "ru_Latn_", "ru_RUS",  "ru_12", "ru_4190", "ru_RU_RU",    "ru_419x"})
            QTest::newRow(*name ? name : "empty") << name << false;
    }

    void localeNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plausible);
        QCOMPARE(isPlausibleLocaleName(name), plausible);
    }

    void qtBaseTranslationComesFirst()
    {
        QSettings settings;
        settings.setValue(QStringLiteral("UI/Language"), QStringLiteral("ru"));
        const QList<QTranslator *> installed = loadTranslations(&settings, QStringLiteral("lang"));
        // This text belongs to Qt's own context, so a translation of it shows that Qt's catalogue
        // was loaded besides the program's.
        const QString qtText = QCoreApplication::translate("QProgressDialog", "Cancel");
        uninstall(installed);
        // The translators are already deleted here; only the size of the list may still be used.
        QCOMPARE(installed.size(), 2);
        QVERIFY2(qtText != QLatin1String("Cancel"), qPrintable(qtText));
    }

    void missingDirectoryLeavesOnlyQtsOwn()
    {
        QSettings settings;
        settings.setValue(QStringLiteral("UI/Language"), QStringLiteral("ru"));
        const QList<QTranslator *> installed =
            loadTranslations(&settings, QStringLiteral("nowhere"));
        const QString connect = QCoreApplication::translate("TSVorlan", "&Connect");
        uninstall(installed);
        // The directory argument affects just the program's catalogue, so one translator remains
        // and the program's text stays in English.
        QCOMPARE(installed.size(), 1);
        QCOMPARE(connect, QStringLiteral("&Connect"));
    }

private:
    // Called before the checks, so that a failing case leaves no catalogue
    // installed for the next.
    static void uninstall(const QList<QTranslator *> &installed)
    {
        // The translators returned by a load belong to the caller. After this the pointers in the
        // caller's list are dangling.
        for (QTranslator *t : installed) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
