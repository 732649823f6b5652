#pragma once

#include "fanemulatormodel.h"
#include "fanresponse.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class EmulatedDevice;
class QLockFile;
class LabServer;
class LabTestbed;
class SerialFanDevice;

// The whole lab in one object: a umockdev testbed with the fan emulator
// plugged in as /dev/ttyACM<n>, served on a thread of the lab's own. Create it
// in a process that runs under the umockdev preload (vorlan2_add_test(... LAB)),
// before the code under test lists ports; one lab per process at a time.
class DeviceLab : public QObject
{
    Q_OBJECT

public:
    explicit DeviceLab(QObject *parent = nullptr);
    ~DeviceLab() override;

    // False when the testbed or the fan could not be set up; see errorString().
    bool isValid() const;
    QString errorString() const;
    // The directory that UMOCKDEV_DIR names for processes started from here.
    QString rootDir() const;

    // The firmware behind the port: configure, inject faults, inspect traffic.
    FanEmulatorModel &fan() { return m_fan; }
    QString fanPortName() const;
    QString fanSystemLocation() const;
    bool isFanPlugged() const;
    void unplugFan();
    // Puts the fan back under the same name, as a device that was replugged
    // (the serial number is read from fan() at this moment).
    bool plugFan();

    // On by default; see SerialFanDevice::setModemControlEmulated().
    void setFanModemControl(bool emulated);

    // Further devices (bootloaders, adapters); the lab serves and owns them.
    bool addDevice(std::unique_ptr<EmulatedDevice> device, QString *error = nullptr);
    // Takes a device that addDevice() was given off the bus, or puts it back.
    void unplugDevice(EmulatedDevice *device);
    bool plugDevice(EmulatedDevice *device, QString *error = nullptr);

signals:
    // The fan left the bus on its own: an unplug fault, or "D".
    void fanUnplugged();
    void fanRestartedIntoBootloader();

private:
    void onFanDeparture(FanResponse::Departure departure);

    FanEmulatorModel m_fan;
    QString m_error;
    std::unique_ptr<LabTestbed> m_bed;
    std::unique_ptr<LabServer> m_server;
    std::unique_ptr<SerialFanDevice> m_fanDevice;
    std::vector<std::unique_ptr<EmulatedDevice>> m_devices;
    std::unique_ptr<QLockFile> m_nameClaim;
};
