#include "cliapplication.h"

#include "clicommand.h"
#include "cliexit.h"
#include "devicearrival.h"
#include "clioutput.h"
#include "doctorcommand.h"
#include "fancommand.h"
#include "flashcommand.h"
#include "historycommand.h"
#include "interruptwatch.h"
#include "monitorcommand.h"
#include "packagecommand.h"
#include "portscommand.h"
#include "translations.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QTranslator>
#include <memory>

namespace {
const char kJsonOption[] = "json";
const char kLangOption[] = "lang";

// The command is the first argument that is neither an option nor the value
// of "--lang"; it is taken out, so each command's parser sees only its own
// arguments and the global options.
QString takeCommand(QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--lang") || argument == QLatin1String("-l")) {
            ++i;
            continue;
        }
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        return arguments.takeAt(i);
    }
    return QString();
}

// "--lang" before the parser runs: the usage and its errors are translated too.
QString languageArgument(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if ((argument == QLatin1String("--lang") || argument == QLatin1String("-l")) &&
            i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (argument.startsWith(QLatin1String("--lang=")))
            return argument.mid(7);
    }
    return QString();
}

void addGlobalOptions(QCommandLineParser &parser)
{
    parser.addOption(
        QCommandLineOption(QLatin1String(kJsonOption),
                           QStringLiteral("One JSON object per line on standard output.")));
    parser.addOption(QCommandLineOption(
        QStringList{QStringLiteral("l"), QLatin1String(kLangOption)},
        QStringLiteral("Messages in <lang> for this run."), QStringLiteral("lang")));
}
} // namespace

QString CliApplication::usage()
{
    return tr("Usage: vorlan2-cli [--json] [--lang LANG] COMMAND [OPTIONS]\n"
              "\n"
              "Commands:\n"
              "  ports                    serial ports and USB bootloaders\n"
              "  status [--port P|--all]  identification, firmware verdict, speeds, "
              "temperature, voltage\n"
              "  read [--port P] [-o FILE]  the stored curve as a preset\n"
              "  write FILE [--port P|--all] [--flags N] [--force]  write a preset's curve\n"
              "  reset --yes [--port P|--all]  factory reset\n"
              "  monitor [--port P|--all] [--interval SECONDS] [--count N] [--csv]  "
              "speeds, temperature and voltage over time, a line per poll\n"
              "  flash FILE.dfu [--all|--serial S] [--transport usb|rs485] [--port P "
              "--address A] [--no-launch]\n"
              "  package FILE.dfu         the package header, without a device\n"
              "  history [--last N]       the firmware updates done on this computer\n"
              "  doctor                   what keeps this user from the devices\n"
              "\n"
              "Exit status: 0 success, 1 device or protocol failure, 2 usage error, "
              "3 no device or no access.\n");
}

CliCommand *CliApplication::createCommand(const QString &name, CliOutput &output)
{
    if (name == QLatin1String("package"))
        return new PackageCommand(output);
    if (name == QLatin1String("flash"))
        return new FlashCommand(output);
    if (name == QLatin1String("doctor"))
        return new DoctorCommand(output);
    if (name == QLatin1String("history"))
        return new HistoryCommand(output);
    if (name == QLatin1String("ports"))
        return new PortsCommand(output);
    if (name == QLatin1String("status"))
        return new FanCommand(FanJob::Status, output);
    if (name == QLatin1String("read"))
        return new FanCommand(FanJob::Read, output);
    if (name == QLatin1String("write"))
        return new FanCommand(FanJob::Write, output);
    if (name == QLatin1String("reset"))
        return new FanCommand(FanJob::Reset, output);
    if (name == QLatin1String("monitor"))
        return new MonitorCommand(output);
    return nullptr;
}

int CliApplication::run(const QStringList &original)
{
    QStringList arguments = original;
    const QString language = languageArgument(arguments);
    const QList<QTranslator *> translators =
        language.isEmpty() ? loadTranslations(nullptr, QStringLiteral("lang"))
                           : loadTranslationsFor(language, QStringLiteral("lang"));
    struct Unload
    {
        QList<QTranslator *> list;
        ~Unload() { unloadTranslations(list); }
    } unload{translators};

    const QString name = takeCommand(arguments);
    const bool json = arguments.contains(QStringLiteral("--json"));
    CliOutput output(json, stdout, stderr);
    const int status = execute(name, arguments, output);
    // Data that never arrived is no success: a script would go on with an
    // empty preset or status.
    QString reason;
    if (output.outputComplete(&reason))
        return status;
    output.message(tr("Cannot write the output: %1").arg(reason));
    return status == CliExit_Ok ? CliExit_Failure : status;
}

int CliApplication::execute(const QString &name, const QStringList &arguments, CliOutput &output)
{
    // The whole usage for a command line that went wrong; a command that
    // refuses its arguments (a bad file, say) says only why.
    const auto usageError = [&output, &name](const QString &message, bool showUsage = true,
                                             const QString &code = QStringLiteral("usage")) {
        if (!message.isEmpty())
            output.message(message);
        if (showUsage)
            output.message(usage());
        output.result(
            name, CliExit_Usage,
            QJsonObject{{QStringLiteral("error"), message}, {QStringLiteral("code"), code}});
        return CliExit_Usage;
    };

    // Help wins wherever it stands, also after a command.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(usage().toUtf8().constData(), stdout);
        return CliExit_Ok;
    }
    if (name.isEmpty()) {
        if (arguments.contains(QStringLiteral("--version"))) {
            std::printf("vorlan2-cli %s\n", qPrintable(QCoreApplication::applicationVersion()));
            return CliExit_Ok;
        }
        return usageError(tr("No command given."));
    }
    std::unique_ptr<CliCommand> command(createCommand(name, output));
    if (!command)
        return usageError(tr("Unknown command: %1").arg(CliOutput::escaped(name)));

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addGlobalOptions(parser);
    command->addOptions(parser);
    if (!parser.parse(DeviceArrival::withWaitValue(arguments)))
        return usageError(parser.errorText());
    QString error;
    if (!command->configure(parser, &error))
        return usageError(error, false, command->refusalCode());

    int status = CliExit_Failure;
    QEventLoop loop;
    QObject::connect(command.get(), &CliCommand::finished, &loop, [&](int result) {
        status = result;
        loop.quit();
    });
    InterruptWatch watch;
    QObject::connect(&watch, &InterruptWatch::interrupted, command.get(),
                     [&command](int) { command->interrupt(); });
    QMetaObject::invokeMethod(
        command.get(), [&command] { command->start(); }, Qt::QueuedConnection);
    loop.exec();
    return status;
}
