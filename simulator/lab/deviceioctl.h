#pragma once

#include <QHash>
#include <mutex>
#include <atomic>
#include <cstddef>

typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

// The ioctl, read and write handler of one emulated device node, run by
// umockdev on its own thread. It tells the descriptors the host opened on the
// device that is plugged in now from those it opened on an earlier one: after
// an unplug every call on an old descriptor fails with ENODEV, as on a real
// vanished device, even when the same node has come back meanwhile. Reads are
// left to the node itself.
class DeviceIoctl
{
public:
    DeviceIoctl();
    virtual ~DeviceIoctl();
    DeviceIoctl(const DeviceIoctl &) = delete;
    DeviceIoctl &operator=(const DeviceIoctl &) = delete;

    UMockdevIoctlBase *handler() const { return m_handler; }

    // Plugging starts a new generation of host descriptors.
    void setPresent(bool present);
    // Descriptors of the present device that the host holds open.
    int openCount() const;

protected:
    // Return false to leave the call to umockdev's default (ENOTTY).
    virtual bool handleIoctl(UMockdevIoctlClient *client, unsigned long request) = 0;
    virtual bool handleWrite(UMockdevIoctlClient *) { return false; }
    // A call on a descriptor of a device that left; return false to fail it
    // with ENODEV.
    virtual bool handleStaleIoctl(UMockdevIoctlClient *, unsigned long) { return false; }
    // The host opened the present device, on umockdev's thread, before any of
    // the new descriptor's calls arrive.
    virtual void clientOpened(UMockdevIoctlClient *) {}
    // The host closed a descriptor (of the present device or not).
    virtual void clientGone(UMockdevIoctlClient *) {}

    // The argument's memory in the host, `length` bytes, written back when
    // the call completes; null when it cannot be read.
    static UMockdevIoctlData *argument(UMockdevIoctlClient *client, size_t length);
    // Completes the call with -1 and `error`.
    static void fail(UMockdevIoctlClient *client, int error);
    // Copies `value` into the argument's memory and completes with 0 (EFAULT
    // when the memory cannot be read).
    static void answer(UMockdevIoctlClient *client, const void *value, size_t length);

private:
    static int onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self);
    static int onWrite(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self);
    static int onRead(UMockdevIoctlBase *, UMockdevIoctlClient *, void *);
    static void onConnected(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self);
    static void onVanished(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self);
    bool isCurrent(UMockdevIoctlClient *client) const;
    // Fails a call on an old descriptor; false when it is current.
    bool refuseStale(UMockdevIoctlClient *client);

    UMockdevIoctlBase *m_handler = nullptr;
    mutable std::mutex m_mutex;
    QHash<const void *, int> m_generations;
    std::atomic<int> m_generation{0};
    std::atomic<bool> m_present{false};
};
