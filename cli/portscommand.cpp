#include "portscommand.h"

#include "bootloaderproducts.h"
#include "cliexit.h"
#include "clioutput.h"
#include "deviceids.h"
#include "hidnodeaccess.h"
#include "hidproxydesktop.h"
#include "serialaccesscheck.h"
#include "serialportcatalog.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QMetaObject>

void PortsCommand::addOptions(QCommandLineParser &) {}

bool PortsCommand::configure(const QCommandLineParser &parser, QString *error)
{
    if (!parser.positionalArguments().isEmpty()) {
        *error = tr("ports takes no arguments.");
        return false;
    }
    return true;
}

void PortsCommand::start()
{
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

void PortsCommand::listSerialPorts(QJsonArray *json)
{
    const QList<SerialPortEntry> entries = SerialPortCatalog::list();
    out.data(tr("Serial ports:"));
    if (entries.isEmpty())
        out.data(QStringLiteral("  ") + tr("none"));
    for (const SerialPortEntry &entry : entries) {
        const bool access = SerialAccessDiagnosis::inspect(entry.systemLocation).accessible;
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
