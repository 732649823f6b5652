#pragma once

#include "clicommand.h"

// "history [--last N]": the firmware updates recorded on this computer, from
// the window and from this tool, oldest first.
class HistoryCommand : public CliCommand
{
    Q_OBJECT

public:
    using CliCommand::CliCommand;

    void addOptions(QCommandLineParser &parser) override;
    bool configure(const QCommandLineParser &parser, QString *error) override;
    void start() override;

private:
    int show();

    int m_last = -1;
};
