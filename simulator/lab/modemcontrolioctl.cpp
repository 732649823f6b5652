/*
 * Keeps the modem lines in one atomic word, so that what the host sets can be read back. GLib
 * calls onIoctl() with the object as user data, and handle() applies the request to the word and
 * completes it.
 */
#include <umockdev.h>

#include "modemcontrolioctl.h"

#include <sys/ioctl.h>

ModemControlIoctl::ModemControlIoctl() : m_lines(TIOCM_CAR | TIOCM_DSR | TIOCM_CTS)
{
    m_handler = umockdev_ioctl_base_new();
    g_signal_connect(m_handler, "handle-ioctl", G_CALLBACK(&ModemControlIoctl::onIoctl), this);
}

ModemControlIoctl::~ModemControlIoctl()
{
    // Disconnected before the reference is dropped: if another holder keeps the handler alive, it
    // must not call into a destroyed object.
    g_signal_handlers_disconnect_by_data(m_handler, this);
    g_object_unref(m_handler);
}

int ModemControlIoctl::onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, void *self)
{
    return static_cast<ModemControlIoctl *>(self)->handle(client) ? TRUE : FALSE;
}

bool ModemControlIoctl::handle(UMockdevIoctlClient *client)
{
    const gulong request = umockdev_ioctl_client_get_request(client);
    if (request != TIOCMGET && request != TIOCMSET && request != TIOCMBIS && request != TIOCMBIC)
        return false;

    UMockdevIoctlData *data =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(int), nullptr);
    if (!data) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return true;
    }
    int *value = reinterpret_cast<int *>(data->data);
    switch (request) {
    case TIOCMGET:
        *value = m_lines.load();
        break;
    case TIOCMSET:
        m_lines.store(*value);
        break;
    case TIOCMBIS:
        m_lines.fetch_or(*value);
        break;
    default:
        m_lines.fetch_and(~*value);
        break;
    }
    g_object_unref(data);
    umockdev_ioctl_client_complete(client, 0, 0);
    return true;
}
