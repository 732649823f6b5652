#include "configuratorrun.h"

#include "appearance.h"
#include "appshell.h"
#include "firmwarehandover.h"
#include "qmaterialicon.h"
#include "rs485start.h"
#include "settingskeys.h"
#include "settingsstorecheck.h"
#include "translations.h"
#include "tsvorlan.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
bool firstRun = true;

const char kLangOption[] = "lang";
const char kResetOption[] = "reset";
const char kDfuOption[] = "dfu";

void setUpCommandLine(QCommandLineParser &parser)
{
    parser.addVersionOption();
    parser.addHelpOption();
    parser.setApplicationDescription(
        QStringLiteral("Tessel Vorlan2 (fw >= 2.0) configuration utility"));
    addAppearanceOptions(parser);
    parser.addOption(
        QCommandLineOption(QStringList{QStringLiteral("l"), QLatin1String(kLangOption)},
                           QStringLiteral("Set UI language to <lang>."), QStringLiteral("lang")));
    parser.addOption(
        QCommandLineOption(QStringList{QStringLiteral("r"), QLatin1String(kResetOption)},
                           QStringLiteral("Reset all settings.")));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("d"), QLatin1String(kDfuOption)},
                                        QStringLiteral("Run in DFU mode.")));
    Rs485Start::addOptions(parser);
}

// An invalid serial option ends the process as any other command-line error
// does, before a window is shown and before any of the options is stored.
void applySerialOptions()
{
    QString error;
    if (Rs485Start::applyOptions(commandLineParser, &error))
        return;
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(error));
    std::exit(EXIT_FAILURE);
}

// Shown before any translation is installed, so always in English.
void resetSettingsIfConfirmed(QSettings &settings)
{
    const auto answer = QMessageBox::question(
        nullptr, QCoreApplication::translate("Main", "Reset settings"),
        QCoreApplication::translate(
            "Main", "Are you sure you want to reset <b>all</b> settings?<br>This operation cannot "
                    "be undone!"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    settings.clear();
    QMessageBox::information(nullptr, QCoreApplication::translate("Main", "Reset settings"),
                             QCoreApplication::translate("Main", "Settings have been cleared"),
                             QMessageBox::Ok);
    settings.setValue(QLatin1String(SettingsKeys::kLanguage), QLocale::system().name());
}

// Help and version need no display, but a GUI application object aborts where
// there is none (a terminal over ssh, a build server). They are answered here,
// before one exists. Everything else waits for the GUI application, which
// takes its own options (-platform, -style, ...) out of the command line first.
void answerHelpAndVersion(int &argc, char **argv)
{
    setUpCommandLine(commandLineParser);
    // Every way of asking (-h, --help, -?, --help-all, -v, --version, joined
    // short options) is an option: without one there is nothing to answer,
    // and an application object of its own costs about 10 ms of CPU.
    const bool anyOption =
        std::any_of(argv + 1, argv + argc, [](const char *argument) { return *argument == '-'; });
    if (!anyOption)
        return;
    QCoreApplication core(argc, argv);
    setCoreApplicationIdentity();
    // A command line that does not parse here may still be fine once the GUI
    // application has taken its options out; and if not, its error is told
    // there, as before.
    if (!commandLineParser.parse(QCoreApplication::arguments()))
        return;
    if (commandLineParser.isSet(QStringLiteral("help")))
        commandLineParser.showHelp(EXIT_SUCCESS);
    if (commandLineParser.isSet(QStringLiteral("version")))
        commandLineParser.showVersion();
}

void firstRunSetUp(QApplication &app)
{
    commandLineParser.process(app);

    // Before anything reads a value: a store Qt would abort on is not read.
    SettingsStoreCheck::setAsideIfUnsafe();
    QSettings settings;
    if (commandLineParser.isSet(QLatin1String(kResetOption)))
        resetSettingsIfConfirmed(settings);
    // A language that is no plausible locale name is ignored, not stored:
    // every later start would look for translation files by it.
    const QString language = commandLineParser.value(QLatin1String(kLangOption));
    if (commandLineParser.isSet(QLatin1String(kLangOption)) && isPlausibleLocaleName(language)) {
        settings.setValue(QLatin1String(SettingsKeys::kLanguage), language);
    } else if (!settings.contains(QLatin1String(SettingsKeys::kLanguage))) {
        settings.setValue(QLatin1String(SettingsKeys::kLanguage), QLocale::system().name());
    }
    settings.sync();
    applySerialOptions();

    setupAppearance(&commandLineParser, QString());
    QMaterialIcon::instance()->setDark(isDarkTheme());
}
} // namespace

RunMode runConfigurator(int &argc, char **argv)
{
    RunMode result = RM_Exit;
    if (firstRun)
        answerHelpAndVersion(argc, argv);
    {
        QApplication app(argc, argv);
        setApplicationIdentity(app);
        ensureIconFontRegistered();

        if (firstRun) {
            firstRun = false;
            firstRunSetUp(app);
        } else {
            applyDarkIfNeeded();
        }

        if (commandLineParser.isSet(QLatin1String(kDfuOption)) ||
            !Rs485Start::port(commandLineParser).isEmpty())
            return RM_Updater;

        const QList<QTranslator *> translators = loadTranslations(nullptr, QStringLiteral("lang"));

        auto *window = new TSVorlan;
        window->show();
        // Back from an update this run's window started: straight to the fan.
        if (firmwareHandover.launched && !firmwareHandover.port.isEmpty())
            window->reconnectAfterUpdate({firmwareHandover.port, firmwareHandover.serialNumber,
                                          firmwareHandover.firmwareBefore});
        firmwareHandover = FirmwareHandover();
        QApplication::exec();
        result = window->nextMode;
        if (result == RM_Updater) {
            const TSVorlan::UpdateOrigin origin = window->updateOrigin();
            firmwareHandover.sentToBootloader = true;
            firmwareHandover.port = origin.port;
            firmwareHandover.serialNumber = origin.serialNumber;
            firmwareHandover.firmwareBefore = origin.firmware;
        }
        delete window;

        unloadTranslations(translators);
    }
    return result;
}
