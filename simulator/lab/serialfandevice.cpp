#include "serialfandevice.h"

#include "deviceids.h"
#include "fanemulatormodel.h"
#include "labttynode.h"

#include <algorithm>

namespace {
// The major number of CDC-ACM ttys on Linux.
constexpr int kAcmMajor = 166;
// While the host does not read, retry a full pty this often.
constexpr qint64 kRetryMicros = 2000;
} // namespace

SerialFanDevice::SerialFanDevice(FanEmulatorModel &model, const QString &nodeName)
    : m_model(model), m_nodeName(nodeName), m_tty(std::make_unique<LabTtyNode>(nodeName))
{
}

SerialFanDevice::~SerialFanDevice()
{
    unplug();
}

bool SerialFanDevice::isPlugged() const
{
    return m_tty->isOpen();
}

int SerialFanDevice::pollFd() const
{
    return m_tty->master();
}

void SerialFanDevice::setModemControlEmulated(bool emulated)
{
    m_tty->setModemControlEmulated(emulated);
}

void SerialFanDevice::setDepartureHandler(std::function<void(FanResponse::Departure)> handler)
{
    m_departureHandler = std::move(handler);
}

int SerialFanDevice::minor() const
{
    return LabTtyNode::trailingNumber(m_nodeName);
}

QString SerialFanDevice::usbPath() const
{
    return QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-%1").arg(minor() + 1);
}

QString SerialFanDevice::interfacePath() const
{
    return usbPath() + QStringLiteral("/1-%1:1.0").arg(minor() + 1);
}

QString SerialFanDevice::ttyPath() const
{
    return interfacePath() + QStringLiteral("/tty/") + m_nodeName;
}

QByteArray SerialFanDevice::sysfsRecord() const
{
    const QByteArray vid = DeviceIds::kVendorIdHex;
    const QByteArray pid = DeviceIds::kFanEmulatorProductIdHex;
    const QByteArray vendor = DeviceIds::kManufacturer;
    const QByteArray product = kProductName;
    const QByteArray serial = m_serial.toLatin1();
    const QByteArray devnum = QByteArray::number(minor() + 2);
    // Qt reads these udev properties of the tty for the port list.
    const QByteArray identity = "E: ID_VENDOR_ID=" + vid + "\nE: ID_MODEL_ID=" + pid +
                                "\nE: ID_VENDOR=" + vendor + "\nE: ID_MODEL=" + product +
                                "\nE: ID_SERIAL_SHORT=" + serial + "\nE: ID_SERIAL=" + vendor +
                                '_' + product + '_' + serial + "\nE: ID_USB_DRIVER=cdc_acm\n";
    return "P: " + usbPath().mid(4).toLatin1() +
           "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n" + identity +
           "A: idVendor=" + vid + "\nA: idProduct=" + pid + "\nA: manufacturer=" + vendor +
           "\nA: product=" + product + "\nA: serial=" + serial +
           "\nA: busnum=1\\n\nA: devnum=" + devnum + "\\n\nA: speed=12\\n\n\n" +
           "P: " + interfacePath().mid(4).toLatin1() +
           "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=cdc_acm\n" +
           "A: bInterfaceClass=02\nA: bInterfaceSubClass=02\nA: bInterfaceProtocol=01\n\n" +
           "P: " + ttyPath().mid(4).toLatin1() +
           "\nE: SUBSYSTEM=tty\nE: DEVNAME=" + m_tty->devNode().toLatin1() +
           "\nE: MAJOR=" + QByteArray::number(kAcmMajor) +
           "\nE: MINOR=" + QByteArray::number(minor()) + '\n' + identity +
           "A: dev=" + QByteArray::number(kAcmMajor) + ':' + QByteArray::number(minor()) + "\\n\n";
}

bool SerialFanDevice::plug(LabTestbed &bed, QString *error)
{
    if (isPlugged())
        return true;
    m_serial = m_model.serialNumber();
    return m_tty->open(bed, sysfsRecord(), {usbPath(), interfacePath(), ttyPath()},
                       QStringLiteral("%1:%2").arg(kAcmMajor).arg(minor()), error);
}

void SerialFanDevice::unplug()
{
    m_queue.clear();
    m_tty->close();
}

void SerialFanDevice::readInput(qint64 nowMicros)
{
    const QByteArray input = m_tty->readAvailable();
    if (!input.isEmpty())
        schedule(m_model.receive(input), nowMicros);
}

void SerialFanDevice::schedule(const FanResponse &response, qint64 nowMicros)
{
    // Output keeps its order: a late reply holds up everything behind it, as
    // in a firmware that answers one line after the other.
    qint64 floor = m_queue.empty() ? nowMicros : m_queue.back().dueMicros;
    for (const FanResponse::Chunk &chunk : response.chunks) {
        floor = std::max(floor, nowMicros + chunk.atMicros);
        m_queue.push_back({floor, chunk.bytes, FanResponse::Departure::Stays});
    }
    if (response.departure != FanResponse::Departure::Stays) {
        floor = std::max(floor, nowMicros + response.departureAtMicros);
        m_queue.push_back({floor, QByteArray(), response.departure});
    }
}

bool SerialFanDevice::sendDue(qint64 nowMicros, FanResponse::Departure *departure)
{
    while (!m_queue.empty() && m_queue.front().dueMicros <= nowMicros) {
        Pending &next = m_queue.front();
        if (next.departure != FanResponse::Departure::Stays) {
            *departure = next.departure;
            return true;
        }
        const int n = m_tty->writeSome(next.bytes);
        if (n == 0 && !next.bytes.isEmpty()) {
            next.dueMicros = nowMicros + kRetryMicros;
            return false;
        }
        if (n < next.bytes.size()) {
            next.bytes.remove(0, n);
            continue;
        }
        m_queue.pop_front();
    }
    return false;
}

qint64 SerialFanDevice::serve(qint64 nowMicros)
{
    if (!isPlugged())
        return -1;
    readInput(nowMicros);
    FanResponse::Departure departure = FanResponse::Departure::Stays;
    if (sendDue(nowMicros, &departure)) {
        unplug();
        if (m_departureHandler)
            m_departureHandler(departure);
        return -1;
    }
    return m_queue.empty() ? -1 : m_queue.front().dueMicros;
}
