#include "serialportcatalog.h"

#include "deviceids.h"

#include <QSerialPortInfo>

#include <QDir>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#endif

#ifdef Q_OS_LINUX
namespace {
QByteArray linkTarget(const QByteArray &path)
{
    char buffer[PATH_MAX];
    const ssize_t size = ::readlink(path.constData(), buffer, sizeof buffer);
    return size > 0 && size < ssize_t(sizeof buffer) ? QByteArray(buffer, int(size)) : QByteArray();
}

// Qt opens a port of the 8250 driver and lists it only when the driver
// knows its type: most of the 32 such ports a PC shows have no UART.
bool isKnown8250(const QByteArray &node)
{
    const int fd = ::open(node.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    const bool known = ::ioctl(fd, TIOCGSERIAL, &info) != -1 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

enum class Tty
{
    Virtual,
    Port,
    Port8250
};

// What sysfs tells of tty `name` without opening it.
Tty classify(const QByteArray &classDir, const QByteArray &name)
{
    // Bluetooth RFCOMM, tty0tty null modems and USB gadget ports have no
    // device above them, and Qt lists them all the same.
    if (name.startsWith("rfcomm") || name.startsWith("tnt") || name.startsWith("ttyGS"))
        return Tty::Port;
    const QByteArray link = linkTarget(classDir + '/' + name);
    if (link.isEmpty())
        return Tty::Port; // not the usual layout: Qt decides
    const QByteArray path =
        QDir::cleanPath(QString::fromLocal8Bit(link.startsWith('/') ? link : classDir + '/' + link))
            .toLocal8Bit();
    // udev gives a tty a parent device, and Qt then lists it, when a
    // directory above it holds a uevent file; a virtual console has none.
    const QByteArray devices =
        QDir::cleanPath(QString::fromLocal8Bit(classDir + "/../../devices")).toLocal8Bit();
    QByteArray parent = path.left(path.lastIndexOf('/'));
    while (parent.size() > devices.size() && parent.startsWith(devices + '/')) {
        if (::access((parent + "/uevent").constData(), F_OK) == 0) {
            const QByteArray driver = linkTarget(parent + "/driver");
            return driver.mid(driver.lastIndexOf('/') + 1) == "serial8250" ? Tty::Port8250
                                                                           : Tty::Port;
        }
        parent.truncate(parent.lastIndexOf('/'));
    }
    return Tty::Virtual;
}
} // namespace
#endif

bool SerialPortCatalog::mayBeListed(const QByteArray &classDir, const QByteArray &devDir,
                                    const QByteArray &name)
{
#ifdef Q_OS_LINUX
    switch (classify(classDir, name)) {
    case Tty::Virtual:
        return false;
    case Tty::Port8250:
        return isKnown8250(devDir + '/' + name);
    case Tty::Port:
        break;
    }
    return true;
#else
    Q_UNUSED(classDir)
    Q_UNUSED(devDir)
    Q_UNUSED(name)
    return true;
#endif
}

bool SerialPortCatalog::anyMayBeListed(const QByteArray &classDir, const QByteArray &devDir)
{
#ifdef Q_OS_LINUX
    DIR *dir = ::opendir(classDir.constData());
    if (!dir)
        return true; // Qt then looks through /dev by name
    bool any = false;
    QList<QByteArray> ports8250;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray name(entry->d_name);
        const Tty kind = classify(classDir, name);
        if (kind == Tty::Port) {
            any = true;
            break;
        }
        if (kind == Tty::Port8250)
            ports8250 << name;
    }
    ::closedir(dir);
    // Opened last, and only when nothing else decides: Qt's list opens them
    // again, and opening a real UART may toggle its modem lines.
    for (int i = 0; !any && i < ports8250.size(); ++i)
        any = isKnown8250(devDir + '/' + ports8250.at(i));
    return any;
#else
    Q_UNUSED(classDir)
    Q_UNUSED(devDir)
    return true;
#endif
}

QList<SerialPortEntry> SerialPortCatalog::list()
{
    QList<SerialPortEntry> entries;
    // Qt's list looks up every tty through udev, about 20 ms of CPU for the
    // virtual consoles of a desktop. With no port plugged in, as while the
    // window waits for one, a look at the links in sysfs says so first.
    if (!anyMayBeListed(QByteArrayLiteral("/sys/class/tty"), QByteArrayLiteral("/dev")))
        return entries;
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
