/*
 * Emulates a USB bootloader on two threads. Host calls arrive at the ioctl handlers on umockdev's
 * thread, go to the model and finish through m_completions, while serve() completes what is due,
 * carries out departures and replugs, and feeds input reports into the pty. An open pty is what
 * counts as plugged. m_departureMutex guards the departure passed between the threads,
 * m_inputMutex the way of a report from the model into the pty. plug() must have stored the
 * testbed before sysfsRecord() can be used.
 */
#include "usbbootloaderdevice.h"

#include "bootloaderdescriptors.h"
#include "bootloadermodel.h"
#include "deviceids.h"
#include "hidrawioctl.h"
#include "labtestbed.h"
#include "usbfsioctl.h"
#include "usbhostrecord.h"

#include <mutex>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// While a report waits unread in the hidraw node, look again this often.
constexpr qint64 kInputRetryMicros = 500;
// Upper limit for the wait in sendInput(), which blocks the serving thread and holds m_inputMutex.
constexpr int kArrivalTimeoutMs = 20;

// A udev property value: one line.
QByteArray propertyValue(const QString &text)
{
    // A line break in the text would end the property early and corrupt the record.
    return text.toUtf8().replace('\n', ' ');
}

QByteArray threeDigits(int number)
{
    return QByteArray::number(number).rightJustified(3, '0');
}

// Negative times mean nothing is due: earliest(-1, 700) is 700, earliest(900, 700) is 700, and two
// negatives stay negative.
qint64 earliest(qint64 a, qint64 b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return std::min(a, b);
}
} // namespace

// m_completions copies from m_wake, not from the parameter, which has been moved from by then.
// That needs m_wake to be declared first. The ioctl handlers come after m_completions in the class
// and so are destroyed before it.
UsbBootloaderDevice::UsbBootloaderDevice(BootloaderModel &model, int index,
                                         std::function<void()> wake)
    : m_model(model), m_index(index), m_wake(std::move(wake)), m_completions(m_wake)
{
    auto onResponse = [this](const BootloaderResponse &response) { this->onResponse(response); };
    m_hidraw = std::make_unique<HidrawIoctl>(m_model, m_completions, onResponse);
    m_usbfs = std::make_unique<UsbfsIoctl>(m_model, m_completions, onResponse);
    m_hidraw->setOpenHandler([this] { dropInput(); });
}

UsbBootloaderDevice::~UsbBootloaderDevice()
{
    unplug();
    // The handlers stay attached through every unplug and are detached only here, before the
    // objects behind them are destroyed. The testbed must therefore still exist.
    if (m_bed && m_handlersAttached) {
        m_bed->detachIoctl(QStringLiteral("/dev/") + nodeName());
        m_bed->detachIoctl(usbNode());
    }
}

void UsbBootloaderDevice::setDepartureHandler(
    std::function<void(BootloaderResponse::Departure)> handler)
{
    m_departureHandler = std::move(handler);
}

// Index 1 gives device number 6 and so /dev/bus/usb/002/006.
QString UsbBootloaderDevice::usbNode() const
{
    return QStringLiteral("/dev/bus/usb/%1/%2")
        .arg(QString::fromLatin1(threeDigits(kBus)),
             QString::fromLatin1(threeDigits(deviceNumber())));
}

// Index 0 gives a path ending in usb2/2-1: ports count from 1, the index from 0.
QString UsbBootloaderDevice::usbPath() const
{
    return QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0/usb%1/%1-%2")
        .arg(kBus)
        .arg(m_index + 1);
}

QString UsbBootloaderDevice::interfacePath(int number) const
{
    return usbPath() + QStringLiteral("/%1-%2:1.%3").arg(kBus).arg(m_index + 1).arg(number);
}

// The last part is a four-digit upper-case hex number: index 10 becomes 11 and is written 000B.
QString UsbBootloaderDevice::hidPath() const
{
    // The HID core numbers its devices in the order they appear.
    return interfacePath(BootloaderDescriptors::kHidInterface) +
           QStringLiteral("/0003:%1:%2.%3")
               .arg(QString::fromLatin1(DeviceIds::kVendorIdHex).toUpper(),
                    QString::fromLatin1(DeviceIds::kBootloaderProductIdHex).toUpper())
               .arg(QString::number(m_index + 1, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

QString UsbBootloaderDevice::hidrawPath() const
{
    return hidPath() + QStringLiteral("/hidraw/") + nodeName();
}

QByteArray UsbBootloaderDevice::sysfsRecord() const
{
    using H = UsbHostRecord;
    const QString product = m_model.product();
    const QString serial = m_model.serialNumber();
    const BootloaderDescriptors descriptors(DeviceIds::kVendorId, DeviceIds::kBootloaderProductId,
                                            QString::fromLatin1(DeviceIds::kManufacturer), product,
                                            serial, m_model.hasBulkInterface());
    const QByteArray vid = DeviceIds::kVendorIdHex;
    const QByteArray pid = DeviceIds::kBootloaderProductIdHex;
    const QByteArray manufacturer = DeviceIds::kManufacturer;
    // Each bus has 128 minors and device numbers start at 1: bus 2, device 5 gives 128 + 4 = 132.
    const int usbMinor = (kBus - 1) * 128 + (deviceNumber() - 1);
    const QByteArray usbDev = QByteArray::number(kUsbMajor) + ':' + QByteArray::number(usbMinor);
    // Drops the leading "/dev/", leaving bus/usb/002/005 for the first device.
    const QByteArray node = usbNode().mid(5).toLatin1();

    // The records run from parent to child: USB device, interfaces, HID device, hidraw node. The
    // mid(4) calls strip "/sys", as umockdev's P: lines hold paths relative to it.
    QByteArray record = H::missingParents(*m_bed, kBus);
    record += "P: " + usbPath().mid(4).toLatin1() + "\nN: " + node +
              "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\nE: DEVNAME=/dev/" + node +
              "\nE: BUSNUM=" + threeDigits(kBus) + "\nE: DEVNUM=" + threeDigits(deviceNumber()) +
              "\nE: MAJOR=" + QByteArray::number(kUsbMajor) +
              "\nE: MINOR=" + QByteArray::number(usbMinor) + "\nE: PRODUCT=" + vid + '/' + pid +
              "/100\nE: ID_VENDOR_ID=" + vid + "\nE: ID_MODEL_ID=" + pid + '\n' +
              H::attribute("idVendor", vid) + H::attribute("idProduct", pid) +
              H::attribute("bcdDevice", "0100") + H::attribute("bDeviceClass", "00") +
              H::deviceAttributes(m_index + 1, descriptors.interfaceCount()) +
              H::attribute("manufacturer", manufacturer) +
              H::attribute("product", product.toUtf8());
    // A model without a serial number gets no attribute at all, rather than an empty one.
    if (!serial.isEmpty())
        record += H::attribute("serial", serial.toUtf8());
    record += H::attribute("busnum", QByteArray::number(kBus)) +
              H::attribute("devnum", QByteArray::number(deviceNumber())) +
              H::attribute("dev", usbDev) + "H: descriptors=" +
              BootloaderDescriptors::hex(descriptors.device() + descriptors.configuration()) +
              "\n\n";

    record += "P: " + interfacePath(BootloaderDescriptors::kHidInterface).mid(4).toLatin1() +
              "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=usbhid\n"
              "E: INTERFACE=3/0/0\n" +
              H::interfaceAttributes(BootloaderDescriptors::kHidInterface, "030000", "usbhid") +
              '\n';
    // This interface has no DRIVER line and an empty driver name, so it appears bound to no
    // driver.
    if (descriptors.hasBulkInterface())
        record +=
            "P: " + interfacePath(BootloaderDescriptors::kBulkInterface).mid(4).toLatin1() +
            "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: INTERFACE=255/0/0\n" +
            H::interfaceAttributes(BootloaderDescriptors::kBulkInterface, "ff0000", QByteArray()) +
            '\n';

    // hidapi reads the identity of a hidraw node from its HID parent's
    // properties (through the node's "device" link when it filters by vendor
    // and product) and the strings from the USB device.
    record +=
        "P: " + hidPath().mid(4).toLatin1() +
        "\nE: SUBSYSTEM=hid\nE: DRIVER=hid-generic\nE: HID_ID=0003:0000" + vid.toUpper() + ":0000" +
        pid.toUpper() + "\nE: HID_NAME=" + propertyValue(hidName()) + "\nE: HID_PHYS=" + hidPhys() +
        "\nE: HID_UNIQ=" + propertyValue(serial) + "\nE: MODALIAS=hid:b0003g0001v0000" +
        vid.toUpper() + "p0000" + pid.toUpper() +
        "\nH: report_descriptor=" + BootloaderDescriptors::hex(BootloaderDescriptors::hidReport()) +
        "\n\n";
    // The device link climbs from hidraw/hidraw<n> two levels up to the HID device.
    record +=
        "P: " + hidrawPath().mid(4).toLatin1() + "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/" +
        nodeName().toLatin1() + "\nE: MAJOR=" + QByteArray::number(kHidrawMajor) +
        "\nE: MINOR=" + QByteArray::number(m_index) + '\n' +
        H::attribute("dev", QByteArray::number(kHidrawMajor) + ':' + QByteArray::number(m_index)) +
        "L: device=../..\n";
    return record;
}

QString UsbBootloaderDevice::hidName() const
{
    return QString::fromLatin1(DeviceIds::kManufacturer) + QLatin1Char(' ') + m_model.product();
}

QByteArray UsbBootloaderDevice::hidPhys() const
{
    return "usb-0000:00:14.0-" + QByteArray::number(m_index + 1) + "/input0";
}

bool UsbBootloaderDevice::attachHandlers(QString *error)
{
    if (m_handlersAttached)
        return true;
    // Attached once and kept: umockdev ends a host that still talks to a
    // detached handler.
    m_handlersAttached =
        m_bed->attachIoctl(QStringLiteral("/dev/") + nodeName(), m_hidraw->handler(), error) &&
        m_bed->attachIoctl(usbNode(), m_usbfs->handler(), error);
    return m_handlersAttached;
}

bool UsbBootloaderDevice::plug(LabTestbed &bed, QString *error)
{
    if (isPlugged())
        return true;
    // Set before sysfsRecord() dereferences it, and kept after unplugging for the replug in
    // serve() and for the destructor.
    m_bed = &bed;
    m_replugMicros = -1;
    // Names and descriptors are taken from the model at each plug, so changes to the model show up
    // after a replug.
    m_usbfs->setDescriptors(
        BootloaderDescriptors(DeviceIds::kVendorId, DeviceIds::kBootloaderProductId,
                              QString::fromLatin1(DeviceIds::kManufacturer), m_model.product(),
                              m_model.serialNumber(), m_model.hasBulkInterface()));
    m_hidraw->setIdentity(DeviceIds::kVendorId, DeviceIds::kBootloaderProductId);
    m_hidraw->setNames(hidName().toUtf8(), hidPhys(), m_model.serialNumber().toUtf8());

    // From here on isPlugged() is true, which lets the failure paths below use unplug() to remove
    // whatever was already created.
    if (!m_pty.open(error))
        return false;

    const QString hidrawDevice = QStringLiteral("%1:%2").arg(kHidrawMajor).arg(m_index);
    if (!bed.addDevices(sysfsRecord(), error) ||
        !bed.linkDeviceNode(nodeName(), m_pty.path(), hidrawDevice)) {
        if (error && error->isEmpty())
            *error = QStringLiteral("cannot create /dev/%1").arg(nodeName());
        unplug();
        return false;
    }
    if (!attachHandlers(error)) {
        unplug();
        return false;
    }
    // Reports left from an earlier connection are dropped, and the first new one need not wait for
    // a frame. Presence is switched on last, when nodes and handlers are in place.
    m_model.clearInputReports();
    m_nextInputMicros = 0;
    m_hidraw->setPresent(true);
    m_usbfs->setPresent(true);
    return true;
}

void UsbBootloaderDevice::unplug()
{
    // Done even when already unplugged: an explicit unplug during a restart cancels the pending
    // replug.
    m_replugMicros = -1;
    {
        std::lock_guard<std::mutex> lock(m_departureMutex);
        m_departure = BootloaderResponse::Departure::Stays;
    }
    if (!isPlugged())
        return;
    // New calls are refused first, then the waiting ones fail with ENODEV.
    m_hidraw->setPresent(false);
    m_usbfs->setPresent(false);
    m_completions.failAll(ENODEV);
    if (m_bed) {
        // Children go before their parents, the reverse of the order in the record.
        m_bed->removeDevice(hidrawPath());
        m_bed->removeDevice(hidPath());
        m_bed->removeDevice(interfacePath(BootloaderDescriptors::kBulkInterface));
        m_bed->removeDevice(interfacePath(BootloaderDescriptors::kHidInterface));
        m_bed->removeDevice(usbPath());
        m_bed->unlinkDeviceNode(nodeName(), m_pty.path());
    }
    // The lock keeps dropInput(), on the other thread, from flushing a pty that is being closed.
    std::lock_guard<std::mutex> lock(m_inputMutex);
    m_pty.close();
}

void UsbBootloaderDevice::onResponse(const BootloaderResponse &response)
{
    if (response.departure != BootloaderResponse::Departure::Stays) {
        // The device is off the bus from this call on: whatever the host
        // sends next fails at once, as on a real bus, even before the serving
        // thread gets round to removing the nodes.
        m_hidraw->setPresent(false);
        m_usbfs->setPresent(false);
        // Held only to the end of this block, so m_wake() runs without it and serve() can take it
        // at once.
        std::lock_guard<std::mutex> lock(m_departureMutex);
        m_departure = response.departure;
        m_departureMicros = response.doneAtMicros;
    }
    if (m_wake)
        m_wake();
}

void UsbBootloaderDevice::dropInput()
{
    // A report can wait in the model or in the pty, so both are emptied under one lock; otherwise
    // sendInput() could move an old report across in between.
    std::lock_guard<std::mutex> lock(m_inputMutex);
    m_model.clearInputReports();
    if (m_pty.isOpen())
        ::tcflush(m_pty.slave(), TCIFLUSH);
}

void UsbBootloaderDevice::sendInput(qint64 nowMicros)
{
    // With no reader, reports stay in the model, where the next open discards them.
    if (m_hidraw->openCount() == 0 || nowMicros < m_nextInputMicros)
        return;
    std::lock_guard<std::mutex> lock(m_inputMutex);
    // One report at a time, so that each read gets exactly one.
    int waiting = 0;
    if (::ioctl(m_pty.slave(), FIONREAD, &waiting) != 0 || waiting > 0)
        return;
    // The lock stays held until the bytes have arrived or the wait times out, so a flush from
    // dropInput() doesn't run while they are still on their way.
    const QByteArray report = m_model.takeInputReport();
    if (report.isEmpty())
        return;
    [[maybe_unused]] const ssize_t n =
        ::write(m_pty.master(), report.constData(), size_t(report.size()));
    // The pty hands the bytes on to the reader's queue a little later; only
    // once they are there does the check above see them.
    pollfd arrived{m_pty.slave(), POLLIN, 0};
    ::poll(&arrived, 1, kArrivalTimeoutMs);
    m_nextInputMicros = nowMicros + m_model.timing().frameMicros;
}

qint64 UsbBootloaderDevice::serve(qint64 nowMicros)
{
    // Runs even when unplugged, because calls failed by the unplug still have to be answered.
    qint64 next = m_completions.completeDue(nowMicros);
    if (!isPlugged()) {
        if (m_replugMicros >= 0 && nowMicros >= m_replugMicros && m_bed) {
            QString error;
            // plug() resets m_replugMicros before anything can fail, so a restart makes a single
            // attempt. The return below then depends on the completions alone.
            plug(*m_bed, &error);
        }
        return earliest(next, m_replugMicros);
    }

    BootloaderResponse::Departure departure = BootloaderResponse::Departure::Stays;
    {
        std::lock_guard<std::mutex> lock(m_departureMutex);
        if (m_departure != BootloaderResponse::Departure::Stays) {
            // The swap takes the departure and leaves Stays behind, so it is acted on once. Before
            // its time, it only brings the next wake-up forward.
            if (nowMicros >= m_departureMicros)
                std::swap(departure, m_departure);
            else
                next = earliest(next, m_departureMicros);
        }
    }
    if (departure != BootloaderResponse::Departure::Stays) {
        // Called outside the block above because unplug() locks m_departureMutex itself and would
        // deadlock. The replug time is set afterwards, since unplug() resets it to -1.
        unplug();
        if (departure == BootloaderResponse::Departure::RestartBootloader)
            m_replugMicros = nowMicros + m_model.timing().restartMicros;
        if (m_departureHandler)
            m_departureHandler(departure);
        // The value in next dates from before unplug() failed the waiting calls, so the
        // completions are asked again.
        return earliest(m_completions.completeDue(nowMicros), m_replugMicros);
    }

    sendInput(nowMicros);
    // A waiting report is tried at the later of the next frame and 500 µs from now. At 10000, a
    // next frame at 10200 gives 10500, and one at 11000 gives 11000.
    if (m_hidraw->openCount() > 0 && m_model.hasInputReport())
        next = earliest(next, std::max(m_nextInputMicros, nowMicros + kInputRetryMicros));
    return next;
}
