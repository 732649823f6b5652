/*
 * Builds the boards, plugs their devices into the testbed and reports departures as Qt signals.
 * Plugging and unplugging take the server's mutex, because the serving thread works on the same
 * devices, and wake that thread afterwards. A device that leaves on its own is reported the other
 * way: its handler runs on the serving thread and queues a call that emits the signals on the
 * lab's thread.
 */
#include "devicelab.h"

#include "emulateddevice.h"
#include "labserver.h"
#include "labtestbed.h"
#include "portnames.h"
#include "serialfandevice.h"
#include "usbbootloaderdevice.h"

#include <QLockFile>
#include <QMetaObject>
#include <mutex>

// A fan emulator and the bootloader it restarts into; the models outlive the
// devices that serve them.
struct DeviceLab::Board
{
    FanEmulatorModel fan;
    BootloaderModel bootloader;
    // Declared before fanDevice and so destroyed after it: the port name stays claimed until the
    // device using it is gone.
    std::unique_ptr<QLockFile> nameClaim;
    std::unique_ptr<SerialFanDevice> fanDevice;
    std::unique_ptr<UsbBootloaderDevice> bootloaderDevice;
};

DeviceLab::DeviceLab(QObject *parent) : DeviceLab(Fan, parent) {}

DeviceLab::DeviceLab(Devices devices, QObject *parent) : DeviceLab(devices, 1, parent) {}

DeviceLab::DeviceLab(Devices devices, int boards, QObject *parent)
    : QObject(parent), m_bed(std::make_unique<LabTestbed>()),
      m_server(std::make_unique<LabServer>())
{
    // Counts out of range are clamped: 0 gives one board, 40 gives 16.
    boards = qBound(1, boards, kMaxBoards);
    // The wake callback captures this plain pointer. It stays usable because the destructor
    // unplugs the bootloaders before it deletes the server.
    LabServer *server = m_server.get();
    for (int i = 0; i < boards; ++i) {
        // Each board has its own heap allocation, so the models its devices refer to stay in place
        // when m_boards grows.
        auto added = std::make_unique<Board>();
        Board &b = *added;
        // A new model still has its default serial number, so every board counts on from the same
        // first one.
        b.fan.setSerialNumber(boardSerial(b.fan.serialNumber(), i));
        b.bootloader.setSerialNumber(boardSerial(b.bootloader.serialNumber(), i));
        // Claimed one after the other, each board gets a name of its own.
        b.fanDevice = std::make_unique<SerialFanDevice>(
            b.fan, PortNames::claimFirstFree(QStringLiteral("ttyACM"), &b.nameClaim));
        b.fanDevice->setDepartureHandler(
            [this, i](FanResponse::Departure departure) { onFanDeparture(i, departure); });
        b.bootloaderDevice =
            std::make_unique<UsbBootloaderDevice>(b.bootloader, i, [server] { server->wake(); });
        b.bootloaderDevice->setDepartureHandler([this, i](BootloaderResponse::Departure departure) {
            onBootloaderDeparture(i, departure);
        });
        {
            std::lock_guard<std::mutex> lock(m_server->mutex());
            m_server->addDevice(b.fanDevice.get());
            m_server->addDevice(b.bootloaderDevice.get());
        }
        m_boards.push_back(std::move(added));
    }
    for (int i = 0; i < boards; ++i) {
        // The first failure ends the setup, because a later successful plug() would clear m_error
        // and make the lab look valid.
        if ((devices & Fan) && !plugFan(i))
            break;
        if ((devices & Bootloader) && !plugBootloader(i))
            break;
    }
}

DeviceLab::~DeviceLab()
{
    // Unplugged first: then no umockdev handler wakes the serving thread.
    {
        std::lock_guard<std::mutex> lock(m_server->mutex());
        for (const auto &b : m_boards)
            b->bootloaderDevice->unplug();
    }
    // The serving thread goes next; then nothing touches the devices but us.
    m_server.reset();
    // The testbed goes last, after the devices that were plugged into it.
    m_devices.clear();
    m_boards.clear();
    m_bed.reset();
}

QString DeviceLab::boardSerial(const QString &first, int board)
{
    if (board == 0 || first.isEmpty())
        return first;
    int digits = 0;
    auto digitAt = [&first](int fromEnd) {
        const QChar c = first.at(first.size() - 1 - fromEnd);
        // Compares with ASCII digits only; digits of other scripts count as part of the name.
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    };
    while (digits < first.size() && digitAt(digits))
        ++digits;
    // More digits than a counter needs are a name, not a number.
    constexpr int kMaxCounterDigits = 9;
    // "FAN" has no number to count on, so board 2 becomes "FAN-2"; an ending of ten or more digits
    // is treated the same way.
    if (digits == 0 || digits > kMaxCounterDigits)
        return first + QStringLiteral("-%1").arg(board);
    // The padding keeps leading zeros: "VL2F-000417" on board 1 has six digits, giving 418 and
    // then "000418". A number that outgrows its width is not cut, so "A99" becomes "A100".
    const qint64 number = first.right(digits).toLongLong() + board;
    return first.left(first.size() - digits) +
           QString::number(number).rightJustified(digits, QLatin1Char('0'));
}

DeviceLab::Board &DeviceLab::board(int index)
{
    Q_ASSERT(index >= 0 && index < boardCount());
    // Where the assertion is compiled out, a bad index is clamped: with two boards, -1 gives board
    // 0 and 5 gives board 1.
    return *m_boards[size_t(qBound(0, index, boardCount() - 1))];
}

const DeviceLab::Board &DeviceLab::board(int index) const
{
    Q_ASSERT(index >= 0 && index < boardCount());
    return *m_boards[size_t(qBound(0, index, boardCount() - 1))];
}

bool DeviceLab::isValid() const
{
    // Reflects the latest plug() of a board's device, not just the constructor's; addDevice() and
    // plugDevice() leave m_error alone.
    return m_error.isEmpty();
}

QString DeviceLab::errorString() const
{
    return m_error;
}

QString DeviceLab::rootDir() const
{
    return m_bed->rootDir();
}

FanEmulatorModel &DeviceLab::fan(int index)
{
    return board(index).fan;
}

QString DeviceLab::fanPortName(int index) const
{
    return board(index).fanDevice->nodeName();
}

QString DeviceLab::fanSystemLocation(int index) const
{
    return QStringLiteral("/dev/") + fanPortName(index);
}

bool DeviceLab::isFanPlugged(int index) const
{
    // Locked because the fan can leave the bus on the serving thread at any moment.
    std::lock_guard<std::mutex> lock(m_server->mutex());
    return board(index).fanDevice->isPlugged();
}

void DeviceLab::unplug(EmulatedDevice &device)
{
    {
        std::lock_guard<std::mutex> lock(m_server->mutex());
        device.unplug();
    }
    // Woken after the lock is released, so that the serving thread does not wake just to wait for
    // the mutex.
    m_server->wake();
}

void DeviceLab::unplugFan(int index)
{
    unplug(*board(index).fanDevice);
}

bool DeviceLab::plug(EmulatedDevice &device)
{
    QString error;
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(m_server->mutex());
        ok = device.plug(*m_bed, &error);
    }
    m_server->wake();
    // Success clears the message of an earlier failure, so a retry that works makes the lab valid
    // again.
    m_error = ok ? QString() : error;
    return ok;
}

bool DeviceLab::plugFan(int index)
{
    return plug(*board(index).fanDevice);
}

BootloaderModel &DeviceLab::bootloader(int index)
{
    return board(index).bootloader;
}

DeferredCompletions::Lateness DeviceLab::bootloaderLateness(int index) const
{
    // Needs no server lock, as DeferredCompletions guards its totals with its own mutex.
    return board(index).bootloaderDevice->completions().lateness();
}

void DeviceLab::resetBootloaderLateness(int index)
{
    board(index).bootloaderDevice->completions().resetLateness();
}

bool DeviceLab::isBootloaderPlugged(int index) const
{
    std::lock_guard<std::mutex> lock(m_server->mutex());
    return board(index).bootloaderDevice->isPlugged();
}

bool DeviceLab::plugBootloader(int index)
{
    return plug(*board(index).bootloaderDevice);
}

void DeviceLab::unplugBootloader(int index)
{
    unplug(*board(index).bootloaderDevice);
}

QString DeviceLab::bootloaderNodeName(int index) const
{
    return board(index).bootloaderDevice->nodeName();
}

QString DeviceLab::bootloaderUsbNode(int index) const
{
    return board(index).bootloaderDevice->usbNode();
}

void DeviceLab::setFanModemControl(bool emulated)
{
    // One lock spans the loop, so the serving thread cannot run between two boards while only some
    // have changed.
    std::lock_guard<std::mutex> lock(m_server->mutex());
    for (const auto &b : m_boards)
        b->fanDevice->setModemControlEmulated(emulated);
}

bool DeviceLab::addDevice(std::unique_ptr<EmulatedDevice> device, QString *error)
{
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(m_server->mutex());
        ok = device->plug(*m_bed, error);
        // Registered even when plugging failed: the lab owns the device either way, and
        // plugDevice() can try again later.
        m_server->addDevice(device.get());
    }
    m_devices.push_back(std::move(device));
    m_server->wake();
    return ok;
}

void DeviceLab::unplugDevice(EmulatedDevice *device)
{
    unplug(*device);
}

bool DeviceLab::plugDevice(EmulatedDevice *device, QString *error)
{
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(m_server->mutex());
        // Unlike plug(), this hands the error to the caller and does not touch isValid().
        ok = device->plug(*m_bed, error);
    }
    m_server->wake();
    return ok;
}

void DeviceLab::onFanDeparture(int index, FanResponse::Departure departure)
{
    // Runs on the serving thread: hand over to the lab's thread, never wait.
    QMetaObject::invokeMethod(
        this,
        [this, index, departure] {
            // Delivered by the event loop of the lab's thread, so nothing is emitted until that
            // loop runs, and a call still queued when the lab is destroyed is dropped. The unplug
            // is announced before the restart, so a slot for the second signal finds the first
            // already sent.
            emit fanUnplugged(index);
            if (departure == FanResponse::Departure::RestartBootloader)
                emit fanRestartedIntoBootloader(index);
        },
        Qt::QueuedConnection);
}

void DeviceLab::onBootloaderDeparture(int index, BootloaderResponse::Departure departure)
{
    // Runs on the serving thread: hand over to the lab's thread, never wait.
    QMetaObject::invokeMethod(
        this,
        [this, index, departure] {
            // The server's mutex is not held here, so a directly connected slot can call plugFan()
            // or plugBootloader() without a deadlock.
            emit bootloaderUnplugged(index);
            if (departure == BootloaderResponse::Departure::StartFirmware)
                emit firmwareStarted(index);
        },
        Qt::QueuedConnection);
}
