/*
 * Turns the port option and the list of serial ports into the targets a command works on. A port
 * named by the user is taken without looking at what kind of device it is; otherwise the list is
 * split into fan emulators and others, and their number and the all flag decide. Targets are
 * appended only when the choice succeeds, and a refusal prints the ports to choose from.
 */
#include "fantarget.h"

#include "cliexit.h"
#include "clioutput.h"
#include "serialportcatalog.h"

#include <QFileInfo>

namespace {
FanTarget targetFor(const SerialPortEntry &entry)
{
    // The label falls back to the port name when there is no serial number. The final true marks
    // the entry as listed, which makes FanJob::start() open it by its system location.
    return {entry.portName, entry.systemLocation, entry.serialNumber,
            entry.serialNumber.isEmpty() ? entry.portName : entry.serialNumber, true};
}

// Name, description and serial number come from the device: escaped.
QString describe(const SerialPortEntry &entry)
{
    QString text = CliOutput::escaped(entry.portName);
    if (!entry.description.isEmpty())
        text += QStringLiteral(" (%1)").arg(CliOutput::escaped(entry.description));
    if (!entry.serialNumber.isEmpty())
        text += QStringLiteral(" %1").arg(CliOutput::escaped(entry.serialNumber));
    return text;
}
} // namespace

int FanTargetChoice::choose(CliOutput &output, const QString &port, bool all,
                            QList<FanTarget> *targets)
{
    const QList<SerialPortEntry> entries = SerialPortCatalog::list();
    // A named port wins over the all flag. It matches by short name or full path, so "ttyUSB0" and
    // "/dev/ttyUSB0" find the same entry.
    if (!port.isEmpty()) {
        for (const SerialPortEntry &entry : entries) {
            if (entry.portName == port || entry.systemLocation == port) {
                targets->append(targetFor(entry));
                return CliExit_Ok;
            }
        }
        // Not listed: the open tells why (gone, or not a serial port at all).
        const QString name = port.startsWith(QLatin1Char('/')) ? QFileInfo(port).fileName() : port;
        // The listed flag keeps its default of false. A bare name leaves the system location
        // empty, and FanJob::start() then reports the port's own error without a diagnosis.
        targets->append(
            {name, port.startsWith(QLatin1Char('/')) ? port : QString(), QString(), name});
        return CliExit_Ok;
    }

    QList<SerialPortEntry> fans;
    QStringList others;
    for (const SerialPortEntry &entry : entries) {
        if (entry.isVorlan2)
            fans.append(entry);
        else
            others.append(describe(entry));
    }
    if (fans.isEmpty()) {
        output.message(tr("No Vorlan2 fan emulator found."));
        if (!others.isEmpty())
            output.message(tr("Other serial ports (choose one with --port): %1")
                               .arg(others.join(QStringLiteral(", "))));
        return CliExit_NoDevice;
    }
    if (fans.size() > 1 && !all) {
        QStringList list;
        for (const SerialPortEntry &entry : qAsConst(fans))
            list.append(describe(entry));
        output.message(tr("Several Vorlan2 fan emulators are connected: %1. Choose one with "
                          "--port, or use --all.")
                           .arg(list.join(QStringLiteral(", "))));
        return CliExit_Usage;
    }
    // Without the all flag exactly one entry is left here.
    for (const SerialPortEntry &entry : qAsConst(fans))
        targets->append(targetFor(entry));
    return CliExit_Ok;
}
