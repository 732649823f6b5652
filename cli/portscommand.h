#pragma once

#include "clicommand.h"
#include "rs485line.h"
#include "uartbusscan.h"

// "ports": the serial ports and the USB bootloaders, the Vorlan2 ones
// marked, with description, serial number and whether this user may open
// them. "--rs485 PORT" lists the UART bootloaders on the bus at PORT
// instead, by a scan of its addresses.
class PortsCommand : public CliCommand
{
    Q_OBJECT

public:
    using CliCommand::CliCommand;

    void addOptions(QCommandLineParser &parser) override;
    bool configure(const QCommandLineParser &parser, QString *error) override;
    void start() override;
    void interrupt() override;

private:
    void listBus();
    void busScanned();
    void listSerialPorts(QJsonArray *json);
    void listBootloaders(QJsonArray *json);

    QString m_busPort;
    Rs485Line m_line;
    UartBusScan m_scan;
};
