#include "serialfandevice.h"

#include "deviceids.h"
#include "fanemulatormodel.h"
#include "labtestbed.h"
#include "modemcontrolioctl.h"

#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {
// The major number of CDC-ACM ttys on Linux.
constexpr int kAcmMajor = 166;
// While the host does not read, retry a full pty this often.
constexpr qint64 kRetryMicros = 2000;

} // namespace

SerialFanDevice::SerialFanDevice(FanEmulatorModel &model, const QString &nodeName)
    : m_model(model), m_nodeName(nodeName), m_modem(std::make_unique<ModemControlIoctl>())
{
}

SerialFanDevice::~SerialFanDevice()
{
    unplug();
    if (m_bed && m_ioctlAttached)
        m_bed->detachIoctl(devNode());
}

void SerialFanDevice::setModemControlEmulated(bool emulated)
{
    m_modemControl = emulated;
    // While unplugged, plug() catches up.
    if (isPlugged())
        attachModemControl(nullptr);
}

bool SerialFanDevice::attachModemControl(QString *error)
{
    if (!m_bed || m_ioctlAttached == m_modemControl)
        return true;
    if (m_modemControl) {
        m_ioctlAttached = m_bed->attachIoctl(devNode(), m_modem->handler(), error);
        return m_ioctlAttached;
    }
    m_bed->detachIoctl(devNode());
    m_ioctlAttached = false;
    return true;
}

void SerialFanDevice::setDepartureHandler(std::function<void(FanResponse::Departure)> handler)
{
    m_departureHandler = std::move(handler);
}

QString SerialFanDevice::devNode() const
{
    return QStringLiteral("/dev/") + m_nodeName;
}

int SerialFanDevice::minor() const
{
    static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
    const QRegularExpressionMatch match = digits.match(m_nodeName);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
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
           "\nE: SUBSYSTEM=tty\nE: DEVNAME=" + devNode().toLatin1() +
           "\nE: MAJOR=" + QByteArray::number(kAcmMajor) +
           "\nE: MINOR=" + QByteArray::number(minor()) + '\n' + identity +
           "A: dev=" + QByteArray::number(kAcmMajor) + ':' + QByteArray::number(minor()) + "\\n\n";
}

bool SerialFanDevice::plug(LabTestbed &bed, QString *error)
{
    if (isPlugged())
        return true;
    m_bed = &bed;
    m_serial = m_model.serialNumber();
    if (!m_pty.open(error))
        return false;

    const QString majorMinor = QStringLiteral("%1:%2").arg(kAcmMajor).arg(minor());
    if (!bed.addDevices(sysfsRecord(), error) ||
        !bed.linkDeviceNode(m_nodeName, m_pty.path(), majorMinor)) {
        if (error && error->isEmpty())
            *error = QStringLiteral("cannot create /dev/%1").arg(m_nodeName);
        unplug();
        return false;
    }
    if (!attachModemControl(error)) {
        unplug();
        return false;
    }
    return true;
}

void SerialFanDevice::unplug()
{
    if (!isPlugged())
        return;
    m_queue.clear();
    if (m_bed) {
        m_bed->removeDevice(ttyPath());
        m_bed->removeDevice(interfacePath());
        m_bed->removeDevice(usbPath());
        m_bed->unlinkDeviceNode(m_nodeName, m_pty.path());
    }
    m_pty.close();
}

void SerialFanDevice::readInput(qint64 nowMicros)
{
    char buffer[4096];
    while (m_pty.isOpen()) {
        const ssize_t n = ::read(m_pty.master(), buffer, sizeof buffer);
        if (n <= 0)
            return;
        schedule(m_model.receive(QByteArray(buffer, int(n))), nowMicros);
    }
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
        const ssize_t n =
            ::write(m_pty.master(), next.bytes.constData(), size_t(next.bytes.size()));
        if (n < 0 && errno == EAGAIN) {
            next.dueMicros = nowMicros + kRetryMicros;
            return false;
        }
        if (n > 0 && n < next.bytes.size()) {
            next.bytes.remove(0, int(n));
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
