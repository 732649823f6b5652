/*
 * Finds out whether a port is missing, opens, or refuses to open, by really opening it. The given
 * name or path is first resolved to a device location through the catalog; only then is the port
 * tried, and a failure goes to SerialAccessDiagnosis for its reason.
 */
#include "serialportprobe.h"

#include "serialaccessdiagnosis.h"
#include "serialportcatalog.h"

#include <QFileInfo>
#include <QSerialPort>

SerialPortProbe::Result SerialPortProbe::probe(const QString &port)
{
    Result result;
    QString location;
    for (const SerialPortEntry &entry : SerialPortCatalog::list()) {
        // The loop runs on after a match, because present must hold each listed name.
        if (entry.portName == port || entry.systemLocation == port)
            location = entry.systemLocation;
        result.present.append(entry.portName);
    }
    if (location.isEmpty() && port.startsWith(QLatin1Char('/')) && QFileInfo::exists(port))
        location = port;
    if (location.isEmpty())
        return result;
    QSerialPort serial;
    serial.setPortName(location);
    if (serial.open(QIODevice::ReadWrite)) {
        serial.close();
        result.verdict = Verdict::Opens;
        return result;
    }
    result.verdict = Verdict::WillNotOpen;
    const SerialAccessDiagnosis::Result why =
        SerialAccessDiagnosis::diagnose(QFileInfo(location).fileName(), location, serial.error());
    result.reason =
        why.cause == SerialAccessDiagnosis::Cause::Other ? serial.errorString() : why.text();
    return result;
}
