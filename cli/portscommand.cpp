/*
 * Lists serial ports and USB bootloaders, or scans an RS-485 bus when --rs485 names one.
 * configure() settles which: an empty m_busPort means the plain listing, anything else a scan with
 * the line held in m_line. The plain listing is complete within start(), which then queues
 * finished(). A scan that got going ends in busScanned(), which reads the devices from m_scan, or
 * in interrupt() if it is stopped. Device names and descriptions are escaped for printing, while
 * the result objects get the raw values.
 */
#include "portscommand.h"

#include "bootloaderproducts.h"
#include "cliexit.h"
#include "clioutput.h"
#include "deviceids.h"
#include "hidnodeaccess.h"
#include "hidproxydesktop.h"
#include "serialaccesscheck.h"
#include "serialportcatalog.h"
#include "rs485options.h"
#include "uartcommunicator.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QMetaObject>

namespace {
const char kRs485Option[] = "rs485";
} // namespace

void PortsCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(QLatin1String(kRs485Option),
                                        QStringLiteral("The UART bootloaders on the RS-485 bus at "
                                                       "<port> (a scan of every address)."),
                                        QStringLiteral("port")));
    // The bus's line, as flash takes it.
    Rs485Options::addOptions(parser);
}

bool PortsCommand::configure(const QCommandLineParser &parser, QString *error)
{
    if (!parser.positionalArguments().isEmpty()) {
        *error = tr("ports takes no arguments.");
        return false;
    }
    m_busPort = parser.value(QLatin1String(kRs485Option));
    if (m_busPort.isEmpty()) {
        // Without a bus these options would have no effect, so they are refused instead of being
        // ignored.
        if (Rs485Options::optionsSet(parser)) {
            *error = tr("The serial options belong to --rs485.");
            return false;
        }
        return true;
    }
    if (!m_line.read(parser, error))
        return false;
    // address() is -1 when --address was not given, so 0 counts as a given address and is refused
    // like any other.
    if (m_line.address() >= 0) {
        *error = tr("ports --rs485 scans every address; --address is for flash.");
        return false;
    }
    return true;
}

void PortsCommand::start()
{
    if (!m_busPort.isEmpty()) {
        listBus();
        return;
    }
    QJsonArray serial;
    QJsonArray bootloaders;
    listSerialPorts(&serial);
    listBootloaders(&bootloaders);
    out.result(QStringLiteral("ports"), CliExit_Ok,
               QJsonObject{{QStringLiteral("serialPorts"), serial},
                           {QStringLiteral("bootloaders"), bootloaders}});
    QMetaObject::invokeMethod(
        this, [this] { emit finished(CliExit_Ok); }, Qt::QueuedConnection);
}

void PortsCommand::listBus()
{
    // A status other than CliExit_Ok means there is no scan to wait for, so the command ends here
    // with that status and its code.
    const int status = scanBus(m_scan, m_busPort, m_line, [this] { busScanned(); });
    if (status != CliExit_Ok)
        endEarly(QStringLiteral("ports"), status, cliTargetCode(status));
}

void PortsCommand::busScanned()
{
    out.endProgress();
    QJsonArray devices;
    out.data(tr("Devices on the RS-485 bus at %1 (%2 bit/s):")
                 .arg(CliOutput::escaped(m_busPort))
                 .arg(m_line.baud()));
    if (m_scan.devices().isEmpty())
        out.data(QStringLiteral("  ") + tr("none"));
    for (const UartBusScan::Device &device : m_scan.devices()) {
        // The address is filled in first and right-aligned to three columns, so 7 lines up with
        // the last digit of 112. Being a number, it can bring in no % marker for the second arg()
        // to replace.
        out.data(QStringLiteral("  %1  %2")
                     .arg(device.address, 3)
                     .arg(CliOutput::escaped(device.identity)));
        devices.append(QJsonObject{{QStringLiteral("address"), device.address},
                                   {QStringLiteral("identity"), device.identity}});
    }
    // Malformed replies add a hint but do not fail the command: the status stays CliExit_Ok and
    // the count goes into the result.
    if (m_scan.malformedReplies() > 0)
        out.message(tr("%n reply(s) to the scan were malformed: check the line settings "
                       "(--baud, --parity, --stop) and the wiring.",
                       nullptr, m_scan.malformedReplies()));
    out.result(QStringLiteral("ports"), CliExit_Ok,
               QJsonObject{{QStringLiteral("port"), m_busPort},
                           {QStringLiteral("devices"), devices},
                           {QStringLiteral("malformed"), m_scan.malformedReplies()}});
    emit finished(CliExit_Ok);
}

void PortsCommand::interrupt()
{
    // Only a running bus scan needs its own ending; at any other time the base class handles the
    // interruption.
    if (!m_scan.isRunning()) {
        CliCommand::interrupt();
        return;
    }
    m_scan.cancel();
    out.endProgress();
    out.message(tr("Interrupted while scanning the bus."));
    endEarly(QStringLiteral("ports"), CliExit_Failure, QStringLiteral("interrupted"));
}

void PortsCommand::listSerialPorts(QJsonArray *json)
{
    const QList<SerialPortEntry> entries = SerialPortCatalog::list();
    out.data(tr("Serial ports:"));
    if (entries.isEmpty())
        out.data(QStringLiteral("  ") + tr("none"));
    for (const SerialPortEntry &entry : entries) {
        // Comes from the node's facts, without this code opening the port;
        // SerialAccessCheck::fanPorts() does open it, to learn whether another program holds it.
        const bool access = SerialAccessDiagnosis::inspect(entry.systemLocation).accessible;
        // One arg() call with all five strings replaces the markers in a single pass, so a
        // description that itself holds "%4" is printed as it is.
        out.data(QStringLiteral("  %1 %2  %3  %4  %5")
                     .arg(entry.isVorlan2 ? QStringLiteral("*") : QStringLiteral(" "),
                          CliOutput::escaped(entry.portName), CliOutput::escaped(entry.description),
                          entry.serialNumber.isEmpty() ? QStringLiteral("-")
                                                       : CliOutput::escaped(entry.serialNumber),
                          access ? tr("may be opened") : tr("no access")));
        json->append(QJsonObject{{QStringLiteral("port"), entry.portName},
                                 {QStringLiteral("path"), entry.systemLocation},
                                 {QStringLiteral("description"), entry.description},
                                 {QStringLiteral("serialNumber"), entry.serialNumber},
                                 {QStringLiteral("vorlan2"), entry.isVorlan2},
                                 {QStringLiteral("access"), access}});
    }
}

void PortsCommand::listBootloaders(QJsonArray *json)
{
    const QString manufacturer = QString::fromLatin1(DeviceIds::kManufacturer);
    const QStringList products = bootloaderProducts();
    HIDProxyDesktop proxy;
    QStringList names;
    for (const QString &product : products) {
        // Should a device be returned for more than one product, it is listed once, at the place
        // where it was first found.
        for (const QString &name : proxy.devices(manufacturer, product)) {
            if (!names.contains(name))
                names.append(name);
        }
    }
    // hidapi does not say which node is whose; a refused node is the same
    // refusal for every bootloader, since one rule covers them all.
    const QStringList denied = HIDNodeAccess::deniedNodes(manufacturer, products);
    out.data(tr("USB bootloaders:"));
    if (names.isEmpty())
        out.data(QStringLiteral("  ") + tr("none"));
    for (const QString &name : qAsConst(names)) {
        // Takes everything from the third colon-separated field on: "a:b:c" gives "c", "a:b:c:d"
        // gives "c:d", and a name with fewer than two colons gives an empty serial, printed as a
        // dash.
        const QString serial = name.section(QLatin1Char(':'), 2);
        out.data(QStringLiteral("  * %1  %2  %3")
                     .arg(CliOutput::escaped(name),
                          serial.isEmpty() ? QStringLiteral("-") : CliOutput::escaped(serial),
                          denied.isEmpty()
                              ? tr("may be opened")
                              : tr("no access (%1)")
                                    .arg(CliOutput::escaped(denied.join(QStringLiteral(", "))))));
        json->append(QJsonObject{{QStringLiteral("device"), name},
                                 {QStringLiteral("serialNumber"), serial},
                                 {QStringLiteral("access"), denied.isEmpty()}});
    }
}
