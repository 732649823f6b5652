/*
 * Turns a command line into the run of one command and its exit status. run loads the
 * translations, takes the command's name out of the arguments and passes the rest to execute,
 * which answers help and version requests itself or creates, configures and starts the command and
 * waits in an event loop for it to finish. Afterwards run checks that the output was really
 * written. The command table and createCommand are tied together only by the names, so a new
 * command needs an entry in both.
 */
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
// takeCommand and languageArgument spell this option out themselves, so a new name has to be
// changed there too.
const char kLangOption[] = "lang";

// The command is the first argument that is neither an option nor the value
// of "--lang"; it is taken out, so each command's parser sees only its own
// arguments and the global options.
QString takeCommand(QStringList &arguments)
{
    // Index 0 is the program. From "vorlan2-cli --lang de status --json" this skips "--lang" and
    // "de", returns "status" and leaves the other arguments in place.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--lang") || argument == QLatin1String("-l")) {
            ++i;
            continue;
        }
        // Covers "--lang=de" as well, which carries its value with it. The value of any other
        // option would be taken for the command, so such options belong after the command's name.
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        return arguments.takeAt(i);
    }
    return QString();
}

// "--lang" before the parser runs: the usage and its errors are translated too.
QString languageArgument(const QStringList &arguments)
{
    // The first language given wins. A "--lang" at the very end has no value and is passed over,
    // so the result is empty and run loads the translations without a chosen language.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if ((argument == QLatin1String("--lang") || argument == QLatin1String("-l")) &&
            i + 1 < arguments.size())
            return arguments.at(i + 1);
        // "--lang=" is 7 characters long, so "--lang=de" gives "de".
        if (argument.startsWith(QLatin1String("--lang=")))
            return argument.mid(7);
    }
    return QString();
}

// An unknown option as it stands on the command line ("--bogus=1" for
// "bogus"); Qt names it without dashes or value.
QString typedOption(const QStringList &arguments, const QString &name)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // What follows a bare "--" is no option, even if it starts with a dash.
        if (argument == QLatin1String("--"))
            break;
        for (const QString &dashes : {QStringLiteral("--"), QStringLiteral("-")}) {
            // The name must match in full or be followed by "=", so "--bogusfile" is not reported
            // when "bogus" is the unknown one.
            if (argument == dashes + name || argument.startsWith(dashes + name + QLatin1Char('=')))
                return argument;
        }
    }
    return QStringLiteral("--") + name;
}

// Shared by commandHelp and execute, so the help lists the same global options that a run accepts.
// Their values are read by run before any parser exists; registering them keeps the parser from
// rejecting them.
void addGlobalOptions(QCommandLineParser &parser)
{
    parser.addOption(
        QCommandLineOption(QLatin1String(CliOutput::kJsonOption),
                           QStringLiteral("One JSON object per line on standard output.")));
    parser.addOption(QCommandLineOption(
        QStringList{QStringLiteral("l"), QLatin1String(kLangOption)},
        QStringLiteral("Messages in <lang> for this run."), QStringLiteral("lang")));
}
} // namespace

// Built anew on each call, so that tr() uses the translators run has installed by then. The names
// stay untranslated because they are compared with what was typed.
QList<CliApplication::CommandInfo> CliApplication::commands()
{
    return {
        {QStringLiteral("ports"), QString(),
         tr("serial ports and USB bootloaders; with --rs485 PORT the devices on a bus")},
        {QStringLiteral("status"), QString(),
         tr("identification, firmware verdict, speeds, temperature, voltage")},
        {QStringLiteral("read"), QString(), tr("the stored curve as a preset")},
        {QStringLiteral("write"), QStringLiteral("FILE"),
         tr("write a preset's curve, read it back and compare")},
        {QStringLiteral("reset"), QString(), tr("factory reset (confirmed with --yes)")},
        {QStringLiteral("monitor"), QString(),
         tr("speeds, temperature and voltage over time, a line per poll")},
        {QStringLiteral("flash"), QStringLiteral("FILE.dfu"),
         tr("update the firmware over USB or RS-485")},
        {QStringLiteral("package"), QStringLiteral("FILE.dfu"),
         tr("the package header, without a device")},
        {QStringLiteral("history"), QString(), tr("the firmware updates done on this computer")},
        {QStringLiteral("doctor"), QString(), tr("what keeps this user from the devices")},
        {QStringLiteral("help"), QStringLiteral("[COMMAND]"), tr("a command's options")},
    };
}

QString CliApplication::usage()
{
    const QList<CommandInfo> list = commands();
    // The longest name sets the column. A negative width makes arg() pad on the right: at 7,
    // "read" gets three spaces and the summaries line up.
    int width = 0;
    for (const CommandInfo &command : list)
        width = qMax(width, int(command.name.size()));
    QString text =
        tr("Usage: %1")
            .arg(QStringLiteral("vorlan2-cli [--json] [--lang LANG] COMMAND [OPTIONS]")) +
        QStringLiteral("\n\n") + tr("Commands:") + QLatin1Char('\n');
    for (const CommandInfo &command : list)
        text += QStringLiteral("  %1  %2\n").arg(command.name, -width).arg(command.summary);
    return text + QLatin1Char('\n') +
           tr("\"vorlan2-cli help COMMAND\" or \"vorlan2-cli COMMAND --help\" lists the "
              "options of a command.") +
           QStringLiteral("\n\n") +
           tr("Exit status: 0 success, 1 device or protocol failure, 2 usage error, "
              "3 no device or no access.") +
           QLatin1Char('\n');
}

QString CliApplication::commandHelp(const QString &name)
{
    // A command cannot be created without an output, but this one only lends its options to the
    // parser and is never started.
    CliOutput silent(false, stdout, stderr);
    std::unique_ptr<CliCommand> command(createCommand(name, silent));
    // "help" ends up here too, as createCommand does not know it; execute answers that topic with
    // the general usage instead.
    if (!command)
        return QString();
    QCommandLineParser parser;
    addGlobalOptions(parser);
    command->addOptions(parser);
    QString summary;
    QString arguments;
    for (const CommandInfo &info : commands()) {
        if (info.name == name) {
            summary = info.summary;
            arguments = info.arguments;
        }
    }
    parser.setApplicationDescription(summary);
    // Qt's text, with its aligned options, under a usage line that names the
    // command (Qt's would name the program only).
    const QString help = parser.helpText();
    QString usageLine = QStringLiteral("vorlan2-cli ") + name;
    if (!arguments.isEmpty())
        usageLine += QLatin1Char(' ') + arguments;
    // Drops Qt's first line, its own usage line, and keeps the text from the line break on.
    return tr("Usage: %1").arg(usageLine + QStringLiteral(" [OPTIONS]")) +
           help.mid(help.indexOf(QLatin1Char('\n')));
}

// The caller owns the returned object; both callers put it into a unique_ptr. Four names share
// FanCommand and differ only in the job passed, and an unknown name gives nullptr.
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
    // Removes the translators on leaving run, after the last message below has been translated.
    struct Unload
    {
        QList<QTranslator *> list;
        ~Unload() { unloadTranslations(list); }
    } unload{translators};

    const QString name = takeCommand(arguments);
    // Looked up by hand because the output must exist before the command's parser does: errors in
    // the arguments are reported through it as well.
    const bool json = arguments.contains(QStringLiteral("--json"));
    CliOutput output(json, stdout, stderr);
    const int status = execute(name, arguments, output);
    // Data that never arrived is no success: a script would go on with an
    // empty preset or status.
    QString reason;
    // Asked only after the command has ended, when its output has been handed over.
    if (output.outputComplete(&reason))
        return status;
    output.message(tr("Cannot write the output: %1").arg(reason));
    // Only a success is turned into a failure; a usage error, for instance, keeps its own status.
    return status == CliExit_Ok ? CliExit_Failure : status;
}

int CliApplication::execute(const QString &name, const QStringList &arguments, CliOutput &output)
{
    // The whole usage for a command line that went wrong; a command that
    // refuses its arguments (a bad file, say) says only why.
    const auto usageError = [&output, &name](const QString &message, bool showUsage = true,
                                             const QString &code = QStringLiteral("usage")) {
        // An empty message prints no line, but the result below is still reported, so the refusal
        // has its status and code either way.
        if (!message.isEmpty())
            output.message(message);
        if (showUsage)
            output.message(usage());
        output.result(
            name, CliExit_Usage,
            QJsonObject{{QStringLiteral("error"), message}, {QStringLiteral("code"), code}});
        return CliExit_Usage;
    };

    // Help wins wherever it stands: the command's own after a command.
    const bool helpAsked =
        arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
    // Checked before the command is created or its arguments are parsed, so faulty options do not
    // prevent help. "help flash" finds its topic among the remaining arguments, while "--help
    // flash" already has it as the name.
    if (name == QLatin1String("help") || (helpAsked && !name.isEmpty())) {
        QString topic = name;
        if (name == QLatin1String("help")) {
            QStringList rest = arguments;
            const QString next = takeCommand(rest);
            topic = next.isEmpty() ? name : next;
        }
        const QString help = topic == QLatin1String("help") ? usage() : commandHelp(topic);
        if (help.isEmpty())
            return usageError(tr("Unknown command: %1").arg(CliOutput::escaped(topic)));
        std::fputs(help.toUtf8().constData(), stdout);
        return CliExit_Ok;
    }
    if (helpAsked) {
        std::fputs(usage().toUtf8().constData(), stdout);
        return CliExit_Ok;
    }
    if (name.isEmpty()) {
        // Recognised only without a command, and after the help check, so "--help --version"
        // prints the usage.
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
    // Makes "-yes" mean "--yes" instead of the three short options y, e and s.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addGlobalOptions(parser);
    command->addOptions(parser);
    // The parser and typedOption both work on this list, so an unknown option is looked up in the
    // arguments that were actually parsed.
    const QStringList given = DeviceArrival::withWaitValue(arguments);
    // parse() returns on an error, where process() would print Qt's own text and exit, bypassing
    // the result object and the status returned to run.
    if (!parser.parse(given)) {
        // The option as it was typed, not Qt's name without its dashes.
        const QStringList unknown = parser.unknownOptionNames();
        const QString error =
            unknown.isEmpty()
                ? parser.errorText()
                : tr("Unknown option: %1")
                      .arg(CliOutput::escaped(typedOption(given, unknown.constFirst())));
        return usageError(error + QLatin1Char('\n') +
                              tr("\"vorlan2-cli help %1\" lists its options.").arg(name),
                          false);
    }
    QString error;
    // A refusal ends here, before the event loop, with the command's own reason and code.
    if (!command->configure(parser, &error))
        return usageError(error, false, command->refusalCode());

    // Stays a failure if the loop ends without the command reporting that it finished.
    int status = CliExit_Failure;
    QEventLoop loop;
    QObject::connect(command.get(), &CliCommand::finished, &loop, [&](int result) {
        status = result;
        loop.quit();
    });
    // Declared after the command, so it is destroyed first. An interrupt is only passed on: the
    // loop keeps running until the command reports that it finished, and the status still comes
    // from there.
    InterruptWatch watch;
    QObject::connect(&watch, &InterruptWatch::interrupted, command.get(),
                     [&command](int) { command->interrupt(); });
    // Queued so that start() runs inside loop.exec(). A command that finishes within start() would
    // otherwise call quit() before the loop runs, and exec() would then wait without end.
    QMetaObject::invokeMethod(
        command.get(), [&command] { command->start(); }, Qt::QueuedConnection);
    loop.exec();
    return status;
}
