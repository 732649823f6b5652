#pragma once

#include "bootloaderresponse.h"
#include "deferredcompletions.h"
#include "emulateddevice.h"
#include "labpty.h"

#include <QByteArray>
#include <mutex>
#include <QString>
#include <functional>
#include <memory>

class BootloaderModel;
class HidrawIoctl;
class UsbfsIoctl;

// The maker's USB HID bootloader on the emulated bus: a USB device with the
// maker's identifiers and the model's product string and serial number, its
// HID interface with a hidraw node (/dev/hidraw<n>) and, when the model offers
// it, a vendor interface with a bulk OUT endpoint, all reachable through the
// usbfs node. Host calls reach the model through ioctl handlers on umockdev's
// thread; input reports go out through the hidraw node's pty, one per frame.
//
// Unplugging removes the nodes and makes every call on descriptors the host
// still holds fail, as a vanished USB device does. A reboot request takes the
// device off the bus after its report; a restart into the bootloader brings
// it back after the model's restart time.
class UsbBootloaderDevice : public EmulatedDevice
{
public:
    static constexpr int kBus = 2;
    // Of the first device; the one at `index` has the number after `index` others.
    static constexpr int kFirstDeviceNumber = 5;
    static constexpr int kUsbMajor = 189;
    static constexpr int kHidrawMajor = 241;

    // `index` places the device on the bus: port index + 1, its own device
    // number, /dev/hidraw<index>, so that several sit side by side.
    // `wake` tells the serving thread to look at the device again.
    UsbBootloaderDevice(BootloaderModel &model, int index, std::function<void()> wake);
    ~UsbBootloaderDevice() override;

    QString nodeName() const override { return QStringLiteral("hidraw%1").arg(m_index); }
    bool isPlugged() const override { return m_pty.isOpen(); }
    bool plug(LabTestbed &bed, QString *error) override;
    void unplug() override;
    int pollFd() const override { return -1; }
    qint64 serve(qint64 nowMicros) override;

    // "/dev/bus/usb/002/005" for the first device.
    QString usbNode() const;
    DeferredCompletions &completions() { return m_completions; }
    // Told (on the serving thread, lock held) when the device left the bus on
    // its own: a reboot request or an unplug fault.
    void setDepartureHandler(std::function<void(BootloaderResponse::Departure)> handler);

    // umockdev-record text of the USB device, its interfaces, the HID device
    // and its hidraw node, with the model's identity as it is now.
    QByteArray sysfsRecord() const;

private:
    // On umockdev's thread: remembers a departure and wakes the serving thread.
    void onResponse(const BootloaderResponse &response);
    bool attachHandlers(QString *error);
    void sendInput(qint64 nowMicros);
    // On umockdev's thread: a newly opened hidraw descriptor sees no report
    // from before, as hidraw keeps one queue per reader.
    void dropInput();
    int deviceNumber() const { return kFirstDeviceNumber + m_index; }
    QString usbPath() const;
    // The HID device's name and physical path, as hidraw reports them.
    QString hidName() const;
    QByteArray hidPhys() const;
    QString interfacePath(int number) const;
    QString hidPath() const;
    QString hidrawPath() const;

    BootloaderModel &m_model;
    const int m_index;
    std::function<void()> m_wake;
    DeferredCompletions m_completions;
    std::unique_ptr<HidrawIoctl> m_hidraw;
    std::unique_ptr<UsbfsIoctl> m_usbfs;
    LabTestbed *m_bed = nullptr;
    bool m_handlersAttached = false;
    LabPty m_pty;
    qint64 m_nextInputMicros = 0;
    qint64 m_replugMicros = -1;
    // Taking an input report and writing it out is one step against a host
    // that opens the node meanwhile, which must not see older reports.
    std::mutex m_inputMutex;

    std::mutex m_departureMutex;
    BootloaderResponse::Departure m_departure = BootloaderResponse::Departure::Stays;
    qint64 m_departureMicros = 0;
    std::function<void(BootloaderResponse::Departure)> m_departureHandler;
};
