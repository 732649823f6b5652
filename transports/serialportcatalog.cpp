#include "serialportcatalog.h"

#include "deviceids.h"

#include <QSerialPortInfo>

#ifdef Q_OS_LINUX
#include <dirent.h>

#include <algorithm>
#endif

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

QByteArray SerialPortCatalog::presence()
{
#ifdef Q_OS_LINUX
    DIR *dir = ::opendir("/sys/class/tty");
    if (!dir)
        return QByteArray();
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            names << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    // The directory's order is not the list's: only what is there counts.
    std::sort(names.begin(), names.end());
    QByteArray all("tty:");
    for (const QByteArray &name : names)
        all += name + '/';
    return all;
#else
    return QByteArray();
#endif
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
