#pragma once

#include "bootloadermodel.h"
#include "bootloaderresponse.h"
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
class UsbBootloaderDevice;

// The whole lab in one object: a umockdev testbed with the fan emulator
// plugged in as /dev/ttyACM<n> and, on request, the USB HID bootloader
// (/dev/hidraw0 and its usbfs node), served on a thread of the lab's own.
// Create it in a process that runs under the lab's preloads
// (vorlan2_add_test(... LAB)), before the code under test lists devices; one
// lab per process at a time.
class DeviceLab : public QObject
{
    Q_OBJECT

public:
    enum Device
    {
        Fan = 0x1,
        Bootloader = 0x2,
    };
    Q_DECLARE_FLAGS(Devices, Device)

    // With the fan plugged in.
    explicit DeviceLab(QObject *parent = nullptr);
    // With the devices named plugged in; the others can be plugged later.
    explicit DeviceLab(Devices devices, QObject *parent = nullptr);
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

    // The bootloader behind /dev/hidraw0: configure it before plugging it in
    // (product, serial number and the bulk interface are read then), inject
    // faults, inspect the flash and the traffic.
    BootloaderModel &bootloader() { return m_bootloader; }
    bool isBootloaderPlugged() const;
    bool plugBootloader();
    // Open descriptors fail from now on, and the device leaves the lists.
    void unplugBootloader();

    // Further devices (adapters); the lab serves and owns them.
    bool addDevice(std::unique_ptr<EmulatedDevice> device, QString *error = nullptr);
    // Takes a device that addDevice() was given off the bus, or puts it back.
    void unplugDevice(EmulatedDevice *device);
    bool plugDevice(EmulatedDevice *device, QString *error = nullptr);

signals:
    // The fan left the bus on its own: an unplug fault, or "D".
    void fanUnplugged();
    void fanRestartedIntoBootloader();
    // The bootloader left the bus on its own: a reboot request or an unplug
    // fault. After a restart into the bootloader it comes back by itself.
    void bootloaderUnplugged();
    // Reboot kind 5 found a valid firmware and started it.
    void firmwareStarted();

private:
    void onFanDeparture(FanResponse::Departure departure);
    void onBootloaderDeparture(BootloaderResponse::Departure departure);
    bool plug(EmulatedDevice &device);

    FanEmulatorModel m_fan;
    BootloaderModel m_bootloader;
    QString m_error;
    std::unique_ptr<LabTestbed> m_bed;
    std::unique_ptr<LabServer> m_server;
    std::unique_ptr<SerialFanDevice> m_fanDevice;
    std::unique_ptr<UsbBootloaderDevice> m_bootloaderDevice;
    std::vector<std::unique_ptr<EmulatedDevice>> m_devices;
    std::unique_ptr<QLockFile> m_nameClaim;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DeviceLab::Devices)
