#include "portprobe.h"

#include "cliexit.h"
#include "clioutput.h"
#include "serialaccessdiagnosis.h"
#include "serialportcatalog.h"

#include <QFileInfo>
#include <QSerialPort>

int PortProbe::check(CliOutput &output, const QString &port)
{
    QString location;
    QStringList present;
    for (const SerialPortEntry &entry : SerialPortCatalog::list()) {
        if (entry.portName == port || entry.systemLocation == port)
            location = entry.systemLocation;
        present.append(CliOutput::escaped(entry.portName));
    }
    if (location.isEmpty() && port.startsWith(QLatin1Char('/')) && QFileInfo::exists(port))
        location = port;
    if (location.isEmpty()) {
        output.message(
            tr("The port %1 does not exist. Ports present: %2 (\"vorlan2-cli ports\" lists them).")
                .arg(CliOutput::escaped(port),
                     present.isEmpty() ? tr("none") : present.join(QStringLiteral(", "))));
        return CliExit_NoDevice;
    }
    QSerialPort serial;
    serial.setPortName(location);
    if (serial.open(QIODevice::ReadWrite)) {
        serial.close();
        return CliExit_Ok;
    }
    const SerialAccessDiagnosis::Result why =
        SerialAccessDiagnosis::diagnose(QFileInfo(location).fileName(), location, serial.error());
    output.message(tr("The port %1 cannot be opened: %2")
                       .arg(CliOutput::escaped(port),
                            why.cause == SerialAccessDiagnosis::Cause::Other ? serial.errorString()
                                                                             : why.text()));
    return CliExit_NoDevice;
}
