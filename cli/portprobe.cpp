/*
 * Turns the probe of a serial port into an exit status: CliExit_Ok when it opens, otherwise
 * CliExit_NoDevice after a message that says whether the port is missing or refuses to open.
 */
#include "portprobe.h"

#include "cliexit.h"
#include "clioutput.h"
#include "serialportprobe.h"

int PortProbe::check(CliOutput &output, const QString &port)
{
    const SerialPortProbe::Result probed = SerialPortProbe::probe(port);
    switch (probed.verdict) {
    case SerialPortProbe::Verdict::Opens:
        return CliExit_Ok;
    case SerialPortProbe::Verdict::Missing: {
        QStringList present;
        for (const QString &name : probed.present)
            present.append(CliOutput::escaped(name));
        output.message(
            tr("The port %1 does not exist. Ports present: %2 (\"vorlan2-cli ports\" lists them).")
                .arg(CliOutput::escaped(port),
                     present.isEmpty() ? tr("none") : present.join(QStringLiteral(", "))));
        return CliExit_NoDevice;
    }
    case SerialPortProbe::Verdict::WillNotOpen:
        output.message(
            tr("The port %1 cannot be opened: %2").arg(CliOutput::escaped(port), probed.reason));
        return CliExit_NoDevice;
    }
    // Reached only by a verdict outside the cases above, which then counts as no device rather
    // than as a port that opens.
    return CliExit_NoDevice;
}
