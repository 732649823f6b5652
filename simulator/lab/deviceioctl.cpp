/*
 * Connects umockdev's signals for one device node to the virtual hooks of a subclass. When a
 * client connects it is stamped with the generation of the device plugged in at that moment, and
 * its ioctls and writes are checked against that stamp before the normal hooks see them. The mutex
 * covers only the table of stamps; the hooks run without it.
 */
#include <umockdev.h>

#include "deviceioctl.h"

#include <mutex>
#include <cerrno>
#include <cstring>

DeviceIoctl::DeviceIoctl()
{
    m_handler = umockdev_ioctl_base_new();
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(&DeviceIoctl::onIoctl), this);
    g_signal_connect(m_handler, "handle-write", G_CALLBACK(&DeviceIoctl::onWrite), this);
    g_signal_connect(m_handler, "handle-read", G_CALLBACK(&DeviceIoctl::onRead), this);
    g_signal_connect(m_handler, "client-connected", G_CALLBACK(&DeviceIoctl::onConnected), this);
    g_signal_connect(m_handler, "client-vanished", G_CALLBACK(&DeviceIoctl::onVanished), this);
}

DeviceIoctl::~DeviceIoctl()
{
    // The handler is reference counted and can outlive this object, so a signal left connected
    // would call through a dangling pointer.
    g_signal_handlers_disconnect_by_data(m_handler, this);
    g_object_unref(m_handler);
}

void DeviceIoctl::setPresent(bool present)
{
    // Only the change from absent to present counts, so a repeated call leaves open descriptors
    // current. The generation rises before m_present is set; otherwise a stale descriptor could
    // pass as current in between.
    if (present && !m_present)
        ++m_generation;
    m_present = present;
}

int DeviceIoctl::openCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    // With generation 2, stamps of 1, 2 and 2 count as two open descriptors.
    for (const int generation : m_generations)
        count += generation == m_generation ? 1 : 0;
    return m_present ? count : 0;
}

bool DeviceIoctl::isCurrent(UMockdevIoctlClient *client) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unknown client reads as -1, which matches no generation, since those count up from 0.
    return m_present && m_generations.value(client, -1) == m_generation;
}

bool DeviceIoctl::refuseStale(UMockdevIoctlClient *client)
{
    if (isCurrent(client))
        return false;
    // The call is finished here, so a caller that gets true must not complete it again.
    umockdev_ioctl_client_complete(client, -1, ENODEV);
    return true;
}

int DeviceIoctl::onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self)
{
    auto *device = static_cast<DeviceIoctl *>(self);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (!device->isCurrent(client)) {
        // A hook that returns true has taken over the completion; completing here as well would
        // answer the call twice.
        if (!device->handleStaleIoctl(client, request))
            umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }
    return device->handleIoctl(client, request) ? TRUE : FALSE;
}

int DeviceIoctl::onWrite(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self)
{
    auto *device = static_cast<DeviceIoctl *>(self);
    if (device->refuseStale(client))
        return TRUE;
    return device->handleWrite(client) ? TRUE : FALSE;
}

int DeviceIoctl::onRead(UMockdevIoctlBase *, UMockdevIoctlClient *, void *)
{
    // The node's own read: a pty slave reads what the device wrote into the
    // master, and reads end of file once it is unplugged.
    return FALSE;
}

void DeviceIoctl::onConnected(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self)
{
    auto *device = static_cast<DeviceIoctl *>(self);
    bool present = false;
    {
        std::lock_guard<std::mutex> lock(device->m_mutex);
        present = device->m_present;
        // A client that connects while the device is absent gets -1 and so stays stale even after
        // a later plug.
        device->m_generations.insert(client, present ? int(device->m_generation) : -1);
    }
    // Called after the lock is released, so that the hook can use openCount(), which takes the
    // same non-recursive mutex.
    if (present)
        device->clientOpened(client);
}

void DeviceIoctl::onVanished(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self)
{
    auto *device = static_cast<DeviceIoctl *>(self);
    {
        std::lock_guard<std::mutex> lock(device->m_mutex);
        device->m_generations.remove(client);
    }
    device->clientGone(client);
}

UMockdevIoctlData *DeviceIoctl::argument(UMockdevIoctlClient *client, size_t length)
{
    return umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, length, nullptr);
}

void DeviceIoctl::fail(UMockdevIoctlClient *client, int error)
{
    umockdev_ioctl_client_complete(client, -1, error);
}

void DeviceIoctl::answer(UMockdevIoctlClient *client, const void *value, size_t length)
{
    UMockdevIoctlData *data = argument(client, length);
    if (!data) {
        fail(client, EFAULT);
        return;
    }
    // The copy has to come before the completion, which hands the buffer back to the host.
    std::memcpy(data->data, value, length);
    umockdev_ioctl_client_complete(client, 0, 0);
}
