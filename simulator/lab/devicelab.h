#pragma once

#include "bootloadermodel.h"
#include "bootloaderresponse.h"
#include "deferredcompletions.h"
#include "fanemulatormodel.h"
#include "fanresponse.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class EmulatedDevice;
class LabServer;
class LabTestbed;
class SerialFanDevice;
class UsbBootloaderDevice;

// The whole lab in one object: a umockdev testbed with boards of the maker
// on it, served on a thread of the lab's own. A board is a fan emulator
// (/dev/ttyACM<n>) and the USB HID bootloader it restarts into (/dev/hidraw<i>
// and its usbfs node); each board has its own models, serial number and
// faults, and all are served at once, so that eight boards doing the same work
// take about as long as one. Board 0 is the one the single-device members
// (fan(), bootloader(), ...) name. Create the lab in a process that runs under
// the lab's preloads (vorlan2_add_test(... LAB)), before the code under test
// lists devices; one lab per process at a time.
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

    static constexpr int kMaxBoards = 16;

    // One board, with the fan plugged in.
    explicit DeviceLab(QObject *parent = nullptr);
    // One board, with the devices named plugged in; the others can be plugged later.
    explicit DeviceLab(Devices devices, QObject *parent = nullptr);
    // `boards` boards (1..kMaxBoards), the devices named plugged in on each.
    // Board i has the serial number boardSerial(first board's, i).
    DeviceLab(Devices devices, int boards, QObject *parent = nullptr);
    ~DeviceLab() override;

    // False when the testbed or a device could not be set up; see errorString().
    bool isValid() const;
    QString errorString() const;
    // The directory that UMOCKDEV_DIR names for processes started from here.
    QString rootDir() const;

    int boardCount() const { return int(m_boards.size()); }
    int fanCount() const { return boardCount(); }
    int bootloaderCount() const { return boardCount(); }
    // The serial number of board `board` when the first has `first`: the
    // number it ends with counted on ("VL2F-000417", "VL2F-000418", ...), or
    // "-<board>" appended to one without. An empty one stays empty.
    static QString boardSerial(const QString &first, int board);

    // The firmware behind the port: configure, inject faults, inspect traffic.
    FanEmulatorModel &fan(int board = 0);
    QString fanPortName(int board = 0) const;
    QString fanSystemLocation(int board = 0) const;
    bool isFanPlugged(int board = 0) const;
    void unplugFan(int board = 0);
    // Puts the fan back under the same name, as a device that was replugged
    // (the serial number is read from fan() at this moment).
    bool plugFan(int board = 0);

    // On by default, for every fan; see SerialFanDevice::setModemControlEmulated().
    void setFanModemControl(bool emulated);

    // The bootloader behind /dev/hidraw<board>: configure it before plugging
    // it in (product, serial number and the bulk interface are read then),
    // inject faults, inspect the flash and the traffic.
    BootloaderModel &bootloader(int board = 0);
    bool isBootloaderPlugged(int board = 0) const;
    bool plugBootloader(int board = 0);
    // Open descriptors fail from now on, and the device leaves the lists.
    void unplugBootloader(int board = 0);
    // "hidraw0" and "/dev/bus/usb/002/005" for the first board.
    QString bootloaderNodeName(int board = 0) const;
    QString bootloaderUsbNode(int board = 0) const;
    // How late the lab completed the bootloader's transfers against their
    // modelled end, since the last reset: the lab's share of a flash's time.
    DeferredCompletions::Lateness bootloaderLateness(int board = 0) const;
    void resetBootloaderLateness(int board = 0);

    // Further devices (adapters); the lab serves and owns them.
    bool addDevice(std::unique_ptr<EmulatedDevice> device, QString *error = nullptr);
    // Takes a device that addDevice() was given off the bus, or puts it back.
    void unplugDevice(EmulatedDevice *device);
    bool plugDevice(EmulatedDevice *device, QString *error = nullptr);

signals:
    // The fan of `board` left the bus on its own: an unplug fault, or "D".
    void fanUnplugged(int board);
    void fanRestartedIntoBootloader(int board);
    // The bootloader of `board` left the bus on its own: a reboot request or
    // an unplug fault. After a restart into the bootloader it comes back by itself.
    void bootloaderUnplugged(int board);
    // Reboot kind 5 found a valid firmware and started it.
    void firmwareStarted(int board);

private:
    struct Board;

    Board &board(int index);
    const Board &board(int index) const;
    void onFanDeparture(int board, FanResponse::Departure departure);
    void onBootloaderDeparture(int board, BootloaderResponse::Departure departure);
    bool plug(EmulatedDevice &device);
    void unplug(EmulatedDevice &device);

    QString m_error;
    std::unique_ptr<LabTestbed> m_bed;
    std::unique_ptr<LabServer> m_server;
    std::vector<std::unique_ptr<Board>> m_boards;
    std::vector<std::unique_ptr<EmulatedDevice>> m_devices;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DeviceLab::Devices)
