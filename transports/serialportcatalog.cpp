#include "serialportcatalog.h"

#include "deviceids.h"

#include <QSerialPortInfo>

#include <QDir>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <libudev.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <memory>
#endif

namespace {
void setUsbIds(SerialPortEntry *entry, quint16 vendorId, quint16 productId)
{
    entry->hasIds = true;
    entry->vendorId = vendorId;
    entry->productId = productId;
    entry->isVorlan2 =
        vendorId == DeviceIds::kVendorId && productId == DeviceIds::kFanEmulatorProductId;
}
} // namespace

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

struct UdevUnref
{
    void operator()(udev *p) const { udev_unref(p); }
    void operator()(udev_enumerate *p) const { udev_enumerate_unref(p); }
    void operator()(udev_device *p) const { udev_device_unref(p); }
};
template <typename T> using UdevPtr = std::unique_ptr<T, UdevUnref>;

QString property(udev_device *device, const char *name)
{
    return QString::fromLatin1(udev_device_get_property_value(device, name));
}

quint16 hexProperty(udev_device *device, const char *name, bool *ok)
{
    return quint16(property(device, name).toInt(ok, 16));
}

// The ttys Qt lists without a device above them.
bool isListedWithoutParent(const QByteArray &name)
{
    if (name.startsWith("tnt") || name.startsWith("ttyGS"))
        return true;
    if (!name.startsWith("rfcomm"))
        return false;
    bool ok = false;
    const int number = name.mid(6).toInt(&ok);
    return ok && number >= 0 && number <= 255;
}

// Qt's own list of the ports (QSerialPortInfo::availablePorts through udev,
// the same properties and order), but asking udev only for `names`: Qt asks
// it for every tty, and on a desktop the 60-odd virtual consoles make up
// nearly all of the 20 ms a list costs. False where udev cannot tell:
// Qt's list then decides.
bool listThroughUdev(const QList<QByteArray> &names, QList<SerialPortEntry> *entries)
{
    const UdevPtr<udev> context(udev_new());
    if (!context)
        return false;
    const UdevPtr<udev_enumerate> enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "tty") < 0)
        return false;
    for (const QByteArray &name : names) {
        // udev matches names as shell patterns.
        if (std::any_of(name.cbegin(), name.cend(),
                        [](char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }))
            return false;
        if (udev_enumerate_add_match_sysname(enumerate.get(), name.constData()) < 0)
            return false;
    }
    if (udev_enumerate_scan_devices(enumerate.get()) < 0)
        return false;
    udev_list_entry *found = udev_enumerate_get_list_entry(enumerate.get());
    if (!found)
        return false;
    udev_list_entry *item = nullptr;
    udev_list_entry_foreach(item, found)
    {
        const UdevPtr<udev_device> device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(item)));
        if (!device)
            return false;
        const QByteArray name(udev_device_get_sysname(device.get()));
        const QByteArray node(udev_device_get_devnode(device.get()));
        SerialPortEntry entry;
        entry.portName = QString::fromLatin1(name);
        entry.systemLocation = QString::fromLatin1(node);
        if (udev_device *parent = udev_device_get_parent(device.get())) {
            if (qstrcmp(udev_device_get_driver(parent), "serial8250") == 0 && !isKnown8250(node))
                continue;
            entry.description =
                property(device.get(), "ID_MODEL").replace(QLatin1Char('_'), QLatin1Char(' '));
            entry.manufacturer =
                property(device.get(), "ID_VENDOR").replace(QLatin1Char('_'), QLatin1Char(' '));
            entry.serialNumber = property(device.get(), "ID_SERIAL_SHORT");
            bool hasVendor = false;
            bool hasProduct = false;
            const quint16 vendorId = hexProperty(device.get(), "ID_VENDOR_ID", &hasVendor);
            const quint16 productId = hexProperty(device.get(), "ID_MODEL_ID", &hasProduct);
            if (hasVendor && hasProduct)
                setUsbIds(&entry, vendorId, productId);
        } else if (!isListedWithoutParent(name)) {
            continue;
        }
        entries->append(entry);
    }
    return true;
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

#ifdef Q_OS_LINUX
namespace {
// The ttys under classDir that sysfs does not show to be virtual, ports of
// the 8250 driver last. False when the directory cannot be read.
bool nonVirtualTtys(const QByteArray &classDir, QList<QByteArray> *ports,
                    QList<QByteArray> *ports8250)
{
    DIR *dir = ::opendir(classDir.constData());
    if (!dir)
        return false;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray name(entry->d_name);
        switch (classify(classDir, name)) {
        case Tty::Port:
            ports->append(name);
            break;
        case Tty::Port8250:
            ports8250->append(name);
            break;
        case Tty::Virtual:
            break;
        }
    }
    ::closedir(dir);
    return true;
}
} // namespace
#endif

bool SerialPortCatalog::anyMayBeListed(const QByteArray &classDir, const QByteArray &devDir)
{
#ifdef Q_OS_LINUX
    QList<QByteArray> ports;
    QList<QByteArray> ports8250;
    if (!nonVirtualTtys(classDir, &ports, &ports8250))
        return true; // Qt then looks through /dev by name
    // Opened only when nothing else decides: opening a real UART may toggle
    // its modem lines.
    return !ports.isEmpty() ||
           std::any_of(ports8250.cbegin(), ports8250.cend(), [&devDir](const QByteArray &name) {
               return isKnown8250(devDir + '/' + name);
           });
#else
    Q_UNUSED(classDir)
    Q_UNUSED(devDir)
    return true;
#endif
}

QList<SerialPortEntry> SerialPortCatalog::list()
{
    QList<SerialPortEntry> entries;
    const auto withoutCom1 = [&entries] {
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const SerialPortEntry &entry) {
                                         return entry.portName == QLatin1String("COM1");
                                     }),
                      entries.end());
        return entries;
    };
#ifdef Q_OS_LINUX
    // With no port plugged in, as while the window waits for one, udev is
    // not asked at all.
    QList<QByteArray> names;
    QList<QByteArray> ports8250;
    if (nonVirtualTtys(QByteArrayLiteral("/sys/class/tty"), &names, &ports8250)) {
        names += ports8250;
        if (names.isEmpty() || listThroughUdev(names, &entries))
            return withoutCom1();
        entries.clear();
    }
#endif
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        entries.append(entryFor(info));
    return withoutCom1();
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
    if (info.hasVendorIdentifier() && info.hasProductIdentifier())
        setUsbIds(&entry, info.vendorIdentifier(), info.productIdentifier());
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
