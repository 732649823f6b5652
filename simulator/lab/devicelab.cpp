#include "devicelab.h"

#include "emulateddevice.h"
#include "labserver.h"
#include "labtestbed.h"
#include "portnames.h"
#include "serialfandevice.h"
#include "usbbootloaderdevice.h"

#include <QLockFile>
#include <QMetaObject>
#include <QMutexLocker>

DeviceLab::DeviceLab(QObject *parent) : DeviceLab(Fan, parent) {}

DeviceLab::DeviceLab(Devices devices, QObject *parent)
    : QObject(parent), m_bed(std::make_unique<LabTestbed>()),
      m_server(std::make_unique<LabServer>())
{
    m_fanDevice = std::make_unique<SerialFanDevice>(
        m_fan, PortNames::claimFirstFree(QStringLiteral("ttyACM"), &m_nameClaim));
    m_fanDevice->setDepartureHandler(
        [this](FanResponse::Departure departure) { onFanDeparture(departure); });
    LabServer *server = m_server.get();
    m_bootloaderDevice =
        std::make_unique<UsbBootloaderDevice>(m_bootloader, [server] { server->wake(); });
    m_bootloaderDevice->setDepartureHandler(
        [this](BootloaderResponse::Departure departure) { onBootloaderDeparture(departure); });
    {
        QMutexLocker lock(&m_server->mutex());
        m_server->addDevice(m_fanDevice.get());
        m_server->addDevice(m_bootloaderDevice.get());
    }
    if (devices & Fan)
        plugFan();
    if (devices & Bootloader)
        plugBootloader();
}

DeviceLab::~DeviceLab()
{
    // Unplugged first: then no umockdev handler wakes the serving thread.
    {
        QMutexLocker lock(&m_server->mutex());
        m_bootloaderDevice->unplug();
    }
    // The serving thread goes next; then nothing touches the devices but us.
    m_server.reset();
    m_devices.clear();
    m_bootloaderDevice.reset();
    m_fanDevice.reset();
    m_bed.reset();
}

bool DeviceLab::isValid() const
{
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

QString DeviceLab::fanPortName() const
{
    return m_fanDevice->nodeName();
}

QString DeviceLab::fanSystemLocation() const
{
    return QStringLiteral("/dev/") + m_fanDevice->nodeName();
}

bool DeviceLab::isFanPlugged() const
{
    QMutexLocker lock(&m_server->mutex());
    return m_fanDevice->isPlugged();
}

void DeviceLab::unplugFan()
{
    {
        QMutexLocker lock(&m_server->mutex());
        m_fanDevice->unplug();
    }
    m_server->wake();
}

bool DeviceLab::plug(EmulatedDevice &device)
{
    QString error;
    bool ok = false;
    {
        QMutexLocker lock(&m_server->mutex());
        ok = device.plug(*m_bed, &error);
    }
    m_server->wake();
    m_error = ok ? QString() : error;
    return ok;
}

bool DeviceLab::plugFan()
{
    return plug(*m_fanDevice);
}

bool DeviceLab::isBootloaderPlugged() const
{
    QMutexLocker lock(&m_server->mutex());
    return m_bootloaderDevice->isPlugged();
}

bool DeviceLab::plugBootloader()
{
    return plug(*m_bootloaderDevice);
}

void DeviceLab::unplugBootloader()
{
    {
        QMutexLocker lock(&m_server->mutex());
        m_bootloaderDevice->unplug();
    }
    m_server->wake();
}

void DeviceLab::setFanModemControl(bool emulated)
{
    QMutexLocker lock(&m_server->mutex());
    m_fanDevice->setModemControlEmulated(emulated);
}

bool DeviceLab::addDevice(std::unique_ptr<EmulatedDevice> device, QString *error)
{
    bool ok = false;
    {
        QMutexLocker lock(&m_server->mutex());
        ok = device->plug(*m_bed, error);
        m_server->addDevice(device.get());
    }
    m_devices.push_back(std::move(device));
    m_server->wake();
    return ok;
}

void DeviceLab::unplugDevice(EmulatedDevice *device)
{
    {
        QMutexLocker lock(&m_server->mutex());
        device->unplug();
    }
    m_server->wake();
}

bool DeviceLab::plugDevice(EmulatedDevice *device, QString *error)
{
    bool ok = false;
    {
        QMutexLocker lock(&m_server->mutex());
        ok = device->plug(*m_bed, error);
    }
    m_server->wake();
    return ok;
}

void DeviceLab::onFanDeparture(FanResponse::Departure departure)
{
    // Runs on the serving thread: hand over to the lab's thread, never wait.
    QMetaObject::invokeMethod(
        this,
        [this, departure] {
            emit fanUnplugged();
            if (departure == FanResponse::Departure::RestartBootloader)
                emit fanRestartedIntoBootloader();
        },
        Qt::QueuedConnection);
}

void DeviceLab::onBootloaderDeparture(BootloaderResponse::Departure departure)
{
    // Runs on the serving thread: hand over to the lab's thread, never wait.
    QMetaObject::invokeMethod(
        this,
        [this, departure] {
            emit bootloaderUnplugged();
            if (departure == BootloaderResponse::Departure::StartFirmware)
                emit firmwareStarted();
        },
        Qt::QueuedConnection);
}
