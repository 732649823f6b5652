#pragma once

#include "clicommand.h"

// "package FILE.dfu": what the updater reads from a package, without a
// device: a firmware package's board, text and image size, or a data
// package's text and blocks.
class PackageCommand : public CliCommand
{
    Q_OBJECT

public:
    using CliCommand::CliCommand;

    void addOptions(QCommandLineParser &parser) override;
    bool configure(const QCommandLineParser &parser, QString *error) override;
    void start() override;

private:
    int show();

    QString m_file;
};
