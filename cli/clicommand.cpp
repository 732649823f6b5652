#include "clicommand.h"

#include "cliexit.h"
#include "clioutput.h"

CliCommand::CliCommand(CliOutput &output, QObject *parent) : QObject(parent), out(output) {}

QString CliCommand::refusalCode() const
{
    return QStringLiteral("usage");
}

void CliCommand::interrupt()
{
    emit finished(CliExit_Failure);
}

void CliCommand::relayProgress(int devices, const QString &label, const QString &phase, int percent)
{
    out.progress(devices > 1 ? label : QString(), phase, percent);
}
