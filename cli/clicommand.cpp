#include "clicommand.h"

#include "cliexit.h"

CliCommand::CliCommand(CliOutput &output, QObject *parent) : QObject(parent), out(output) {}

void CliCommand::interrupt()
{
    emit finished(CliExit_Failure);
}
