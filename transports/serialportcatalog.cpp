#include "serialportcatalog.h"

#include "deviceids.h"

#include <QSerialPortInfo>

QList<SerialPortEntry> SerialPortCatalog::list()
{
    QList<SerialPortEntry> entries;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        if (info.portName() != QLatin1String("COM1"))
            entries.append(entryFor(info));
    }
    return entries;
}

SerialPortEntry SerialPortCatalog::entryFor(const QSerialPortInfo &info)
{
    SerialPortEntry entry;
    entry.portName = info.portName();
    entry.systemLocation = info.systemLocation();
    entry.description = info.description();
    entry.manufacturer = info.manufacturer();
    entry.serialNumber = info.serialNumber();
    entry.hasIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
    if (entry.hasIds) {
        entry.vendorId = info.vendorIdentifier();
        entry.productId = info.productIdentifier();
        entry.isVorlan2 = entry.vendorId == DeviceIds::kVendorId &&
                          entry.productId == DeviceIds::kFanEmulatorProductId;
    }
    return entry;
}

QString SerialPortCatalog::preselect(const QList<SerialPortEntry> &entries,
                                     const QString &storedPort)
{
    if (entries.isEmpty())
        return QString();
    const SerialPortEntry *fan = nullptr;
    int fans = 0;
    for (const SerialPortEntry &entry : entries) {
        if (!storedPort.isEmpty() && entry.portName == storedPort)
            return storedPort;
        if (entry.isVorlan2) {
            ++fans;
            fan = &entry;
        }
    }
    // With two fans plugged in, picking one would be a guess.
    return fans == 1 ? fan->portName : entries.constFirst().portName;
}
