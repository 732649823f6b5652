#pragma once

#include "clicommand.h"

// "ports": the serial ports and the USB bootloaders, the Vorlan2 ones
// marked, with description, serial number and whether this user may open
// them.
class PortsCommand : public CliCommand
{
    Q_OBJECT

public:
    using CliCommand::CliCommand;

    void addOptions(QCommandLineParser &parser) override;
    bool configure(const QCommandLineParser &parser, QString *error) override;
    void start() override;

private:
    void listSerialPorts(QJsonArray *json);
    void listBootloaders(QJsonArray *json);
};
