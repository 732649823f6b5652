/*
 * Connects the fan firmware model to an emulated serial port. Input read from the tty goes to the
 * model, whose response is turned into queue entries with due times; sendDue() writes out those
 * whose time has come. A departure travels through the same queue, so the device leaves only after
 * the output ahead of it is written. Then serve() unplugs it and calls the departure handler.
 */
#include "serialfandevice.h"

#include "deviceids.h"
#include "fanemulatormodel.h"
#include "labpty.h"
#include "labttynode.h"

#include <algorithm>

namespace {
// The major number of CDC-ACM ttys on Linux.
constexpr int kAcmMajor = 166;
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

UsbSerialRecord SerialFanDevice::record() const
{
    UsbSerialRecord record;
    record.vendorId = DeviceIds::kVendorIdHex;
    record.productId = DeviceIds::kFanEmulatorProductIdHex;
    record.manufacturer = DeviceIds::kManufacturer;
    record.product = kProductName;
    record.serial = m_serial.toLatin1();
    record.driver = "cdc_acm";
    record.interfaceClass = "020201";
    record.bus = 1;
    record.major = kAcmMajor;
    record.nodeName = m_nodeName;
    return record;
}

bool SerialFanDevice::plug(LabTestbed &bed, QString *error)
{
    if (isPlugged())
        return true;
    // Read once per plug: record() shows this serial number until the next plug, even if the
    // model's changes meanwhile.
    m_serial = m_model.serialNumber();
    return m_tty->open(bed, record(), error);
}

void SerialFanDevice::unplug()
{
    // Replies not yet sent are lost with the connection and don't show up after a replug.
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
    // Chunk times count from nowMicros but never fall before the entry ahead. With now at 1000 and
    // chunks at 500 and 200, both are due at 1500; behind an entry due at 1800, both are due at
    // 1800.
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
        // The entry is left in the queue; unplug(), which serve() calls next, clears it.
        if (next.departure != FanResponse::Departure::Stays) {
            *departure = next.departure;
            return true;
        }
        const int n = m_tty->writeSome(next.bytes);
        // Nothing taken means the tty is full. Only the front entry is put off, but everything
        // behind it waits too, as the loop never looks past the front. An empty chunk also writes
        // 0 bytes, yet falls through and is removed.
        if (n == 0 && !next.bytes.isEmpty()) {
            next.dueMicros = nowMicros + LabPty::kFullRetryMicros;
            return false;
        }
        if (n < next.bytes.size()) {
            // The rest is tried again at once; when the tty takes no more, the branch above sets
            // the retry.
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
        // Unplugged before the handler runs, so the handler finds the device already gone.
        unplug();
        if (m_departureHandler)
            m_departureHandler(departure);
        return -1;
    }
    return m_queue.empty() ? -1 : m_queue.front().dueMicros;
}
