#pragma once

#include <QCoreApplication>
#include <QString>

class CliOutput;

// Before a serial port is handed to a worker: SerialPortProbe's verdict in
// the tool's words and exit statuses, so that "no such port", "cannot open
// it" and "nothing answered on it" never read alike.
class PortProbe
{
    Q_DECLARE_TR_FUNCTIONS(PortProbe)

public:
    // CliExit_Ok when the port (a listed name or a device path) opens; else
    // the exit status after telling why and what to do.
    static int check(CliOutput &output, const QString &port);
};
