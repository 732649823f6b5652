#pragma once

#include "bootloaderdescriptors.h"
#include "deviceioctl.h"

#include <QHash>
#include <mutex>
#include <QSet>
#include <atomic>
#include <functional>
#include <vector>

class BootloaderModel;
class DeferredCompletions;
struct BootloaderResponse;

// The bootloader's usbfs node (/dev/bus/usb/BBB/DDD) as libusb drives it:
// capabilities, claiming interfaces, and URBs: the standard control requests
// on endpoint 0 (descriptors, status, configuration; the HID report
// descriptor) and bulk OUT transfers to the vendor interface, reaped once the
// transfer has ended on the bus. Interface 0 belongs to the kernel's HID
// driver and can be claimed only once a host has detached that driver; the
// driver of each interface is told as the kernel tells it.
class UsbfsIoctl : public DeviceIoctl
{
public:
    static constexpr unsigned int kCapabilities = 0x05; // zero packet, no packet size limit

    UsbfsIoctl(BootloaderModel &model, DeferredCompletions &completions,
               std::function<void(const BootloaderResponse &)> onResponse);

    // What the device tells the host; set while unplugged.
    void setDescriptors(const BootloaderDescriptors &descriptors);

protected:
    bool handleIoctl(UMockdevIoctlClient *client, unsigned long request) override;
    // URBs submitted before the device left can still be reaped, as usbfs
    // gives them back after a disconnect (with their status); libusb would
    // otherwise wait for them for ever, as it learns of a disconnect from a
    // poll error that a file in the lab never shows.
    bool handleStaleIoctl(UMockdevIoctlClient *client, unsigned long request) override;
    void clientGone(UMockdevIoctlClient *client) override;

private:
    struct Urb
    {
        const void *client = nullptr;
        quint64 address = 0;
        qint64 dueMicros = 0;
    };

    void claim(UMockdevIoctlClient *client, bool release);
    void submit(UMockdevIoctlClient *client);
    // Hands back the client's URB that ends first; `anyTime` takes it even
    // before it is due.
    void reap(UMockdevIoctlClient *client, bool wait, bool anyTime = false);
    void discard(UMockdevIoctlClient *client);
    // The data stage of a control request (maybe empty); false for a stall.
    bool controlReply(const QByteArray &setup, QByteArray *reply) const;
    // The standard descriptor that wValue names; empty when there is none.
    QByteArray descriptor(quint16 value) const;
    // "usbhid", "usbfs" or empty (no driver).
    QByteArray driverOf(int interface) const;
    void getDriver(UMockdevIoctlClient *client);
    // USBDEVFS_IOCTL: detaching the kernel driver and binding it again.
    void driverIoctl(UMockdevIoctlClient *client);

    BootloaderModel &m_model;
    DeferredCompletions &m_completions;
    std::function<void(const BootloaderResponse &)> m_onResponse;
    mutable std::mutex m_mutex;
    BootloaderDescriptors m_descriptors;
    // Only umockdev's thread touches these.
    std::vector<Urb> m_urbs;
    QHash<const void *, QSet<int>> m_claims;
    std::atomic<bool> m_hidDriverBound{true};
};
