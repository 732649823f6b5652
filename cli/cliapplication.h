#pragma once

#include <QCoreApplication>
#include <QStringList>

class CliCommand;
class CliOutput;

// Reads the command line, picks the command, installs the translation the
// user asked for (or the stored one), runs the command in the event loop and
// returns its exit status.
class CliApplication
{
    Q_DECLARE_TR_FUNCTIONS(CliApplication)

public:
    // arguments as QCoreApplication::arguments() gives them.
    int run(const QStringList &arguments);

    // The commands and what they do, for the usage text.
    static QString usage();
    // One command's usage line and its options in aligned columns; empty
    // for a command that does not exist.
    static QString commandHelp(const QString &name);

private:
    struct CommandInfo
    {
        QString name;
        QString arguments; // what follows the name, before the options
        QString summary;
    };
    static QList<CommandInfo> commands();

    // The command line without the command's name; the exit status.
    int execute(const QString &name, const QStringList &arguments, CliOutput &output);
    static CliCommand *createCommand(const QString &name, CliOutput &output);
};
