/*
 * Carries bytes between a tty and the RS-485 bus model. Each serve() call hands what the host
 * wrote to the bus, collects what the bus has ready for the host, writes as much as the tty takes
 * and returns the time of the next call, negative for none. Plugging and unplugging both empty the
 * buffer and reset the line, so no bytes cross from one connection to the next.
 */
#include "rs485adapterdevice.h"

#include "labpty.h"
#include "labttynode.h"
#include "portnames.h"
#include "rs485busmodel.h"
#include "ttylinespeed.h"

namespace {
// The major number of USB serial converters' ttys on Linux.
constexpr int kUsbSerialMajor = 188;
// The maker's devices use buses 1 and 2.
constexpr int kBus = 3;
} // namespace

// The initialisers rely on the member order in the class: m_nameClaim must exist before
// claimFirstFree() fills it, and m_nodeName before the tty is made from it.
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
    // This reaches the bus through resetLine(), so the bus must outlive the adapter.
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

UsbSerialRecord Rs485AdapterDevice::record() const
{
    UsbSerialRecord record;
    record.vendorId = kVendorIdHex;
    record.productId = kProductIdHex;
    record.manufacturer = kManufacturer;
    record.product = kProductName;
    record.serial = m_serial.toLatin1();
    record.driver = "ftdi_sio";
    record.interfaceClass = "ffffff";
    // A bus of its own, clear of the maker's devices.
    record.bus = kBus;
    record.major = kUsbSerialMajor;
    record.nodeName = m_nodeName;
    record.portDevice = true;
    return record;
}

bool Rs485AdapterDevice::plug(LabTestbed &bed, QString *error)
{
    if (isPlugged())
        return true;
    m_toHost.clear();
    m_bus.resetLine();
    return m_tty->open(bed, record(), error);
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
    // The rate is read afresh with each input, since the host may change it while the port is
    // open.
    if (!input.isEmpty())
        m_bus.fromHost(input, nowMicros, ttyLineSpeed(m_tty->slave()));
    m_toHost.append(m_bus.toHost(nowMicros));
    // A partial write removes only what was taken; the rest stays in front of later bytes.
    m_toHost.remove(0, m_tty->writeSome(m_toHost));
    qint64 next = m_bus.nextToHostMicros();
    // Leftover bytes cap the wait: with no bus event (-1) or one beyond the retry time, the tty is
    // tried again after kFullRetryMicros.
    if (!m_toHost.isEmpty() && (next < 0 || next > nowMicros + LabPty::kFullRetryMicros))
        next = nowMicros + LabPty::kFullRetryMicros;
    return next;
}
