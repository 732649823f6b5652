#include "rs485adapterdevice.h"

#include "labttynode.h"
#include "portnames.h"
#include "rs485busmodel.h"
#include "ttylinespeed.h"

namespace {
// The major number of USB serial converters' ttys on Linux.
constexpr int kUsbSerialMajor = 188;
// While the host does not read, retry a full pty this often.
constexpr qint64 kRetryMicros = 2000;
} // namespace

Rs485AdapterDevice::Rs485AdapterDevice(Rs485BusModel &bus, const QString &nodeName,
                                       const QString &serial)
    : m_bus(bus), m_nodeName(nodeName.isEmpty()
                                 ? PortNames::claimFirstFree(QStringLiteral("ttyUSB"), &m_nameClaim)
                                 : nodeName),
      m_serial(serial), m_tty(std::make_unique<LabTtyNode>(m_nodeName))
{
}

Rs485AdapterDevice::~Rs485AdapterDevice()
{
    unplug();
}

bool Rs485AdapterDevice::isPlugged() const
{
    return m_tty->isOpen();
}

int Rs485AdapterDevice::pollFd() const
{
    return m_tty->master();
}

void Rs485AdapterDevice::setModemControlEmulated(bool emulated)
{
    m_tty->setModemControlEmulated(emulated);
}

int Rs485AdapterDevice::minor() const
{
    return LabTtyNode::trailingNumber(m_nodeName);
}

// A bus of its own, clear of the maker's devices on bus 1.
QString Rs485AdapterDevice::usbPath() const
{
    return QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0/usb3/3-%1").arg(minor() + 1);
}

QString Rs485AdapterDevice::interfacePath() const
{
    return usbPath() + QStringLiteral("/3-%1:1.0").arg(minor() + 1);
}

// ftdi_sio puts the tty below a usb-serial port device named like it.
QString Rs485AdapterDevice::ttyPath() const
{
    return interfacePath() + QLatin1Char('/') + m_nodeName + QStringLiteral("/tty/") + m_nodeName;
}

QByteArray Rs485AdapterDevice::sysfsRecord() const
{
    const QByteArray vid = kVendorIdHex;
    const QByteArray pid = kProductIdHex;
    const QByteArray vendor = kManufacturer;
    const QByteArray product = kProductName;
    const QByteArray serial = m_serial.toLatin1();
    const QByteArray devnum = QByteArray::number(minor() + 2);
    const QByteArray identity = "E: ID_VENDOR_ID=" + vid + "\nE: ID_MODEL_ID=" + pid +
                                "\nE: ID_VENDOR=" + vendor + "\nE: ID_MODEL=" + product +
                                "\nE: ID_SERIAL_SHORT=" + serial + "\nE: ID_SERIAL=" + vendor +
                                '_' + product + '_' + serial + "\nE: ID_USB_DRIVER=ftdi_sio\n";
    return "P: " + usbPath().mid(4).toLatin1() +
           "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n" + identity +
           "A: idVendor=" + vid + "\nA: idProduct=" + pid + "\nA: manufacturer=" + vendor +
           "\nA: product=" + product + "\nA: serial=" + serial +
           "\nA: busnum=3\\n\nA: devnum=" + devnum + "\\n\nA: speed=12\\n\n\n" +
           "P: " + interfacePath().mid(4).toLatin1() +
           "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=ftdi_sio\n" +
           "A: bInterfaceClass=ff\nA: bInterfaceSubClass=ff\nA: bInterfaceProtocol=ff\n\n" +
           "P: " + ttyPath().mid(4).toLatin1() +
           "\nE: SUBSYSTEM=tty\nE: DEVNAME=" + m_tty->devNode().toLatin1() +
           "\nE: MAJOR=" + QByteArray::number(kUsbSerialMajor) +
           "\nE: MINOR=" + QByteArray::number(minor()) + '\n' + identity +
           "A: dev=" + QByteArray::number(kUsbSerialMajor) + ':' + QByteArray::number(minor()) +
           "\\n\n";
}

bool Rs485AdapterDevice::plug(LabTestbed &bed, QString *error)
{
    if (isPlugged())
        return true;
    m_toHost.clear();
    m_bus.resetLine();
    return m_tty->open(bed, sysfsRecord(), {usbPath(), interfacePath(), ttyPath()},
                       QStringLiteral("%1:%2").arg(kUsbSerialMajor).arg(minor()), error);
}

void Rs485AdapterDevice::unplug()
{
    if (!isPlugged())
        return;
    m_tty->close();
    m_toHost.clear();
    m_bus.resetLine();
}

qint64 Rs485AdapterDevice::serve(qint64 nowMicros)
{
    if (!isPlugged())
        return -1;
    const QByteArray input = m_tty->readAvailable();
    if (!input.isEmpty())
        m_bus.fromHost(input, nowMicros, ttyLineSpeed(m_tty->slave()));
    m_toHost.append(m_bus.toHost(nowMicros));
    m_toHost.remove(0, m_tty->writeSome(m_toHost));
    qint64 next = m_bus.nextToHostMicros();
    if (!m_toHost.isEmpty() && (next < 0 || next > nowMicros + kRetryMicros))
        next = nowMicros + kRetryMicros;
    return next;
}
