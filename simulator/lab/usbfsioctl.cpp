/*
 * Answers the usbfs ioctls of host programs for a simulated bootloader. handleIoctl() sorts them:
 * claims and driver requests change who holds an interface, while submitting a URB runs the
 * transfer at once, writes its result into the client's URB and queues the URB's address with a
 * due time. Reaping hands that address back once the time has come. Claims and URBs are kept per
 * client until clientGone() drops them. Descriptors can be replaced from outside, so a mutex
 * guards them.
 */
#include <umockdev.h>

#include "usbfsioctl.h"

#include "bootloadermodel.h"
#include "deferredcompletions.h"
#include "labserver.h"

#include <mutex>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

namespace {
constexpr int kSetupBytes = 8;
constexpr quint8 kGetStatus = 0;
constexpr quint8 kGetDescriptor = 6;
constexpr quint8 kGetConfiguration = 8;
constexpr quint8 kGetInterface = 10;
constexpr quint8 kSetIdle = 0x0A;
// These are bmRequestType bytes: bit 7 means towards the host, bits 5 and 6 tell standard (0) from
// class (1), the low bits name the target. So 0x82 reads from an endpoint and 0x21 is a class
// request to an interface.
constexpr quint8 kStandardDeviceIn = 0x80;
constexpr quint8 kStandardInterfaceIn = 0x81;
constexpr quint8 kStandardEndpointIn = 0x82;
constexpr quint8 kClassInterfaceOut = 0x21;
constexpr quint8 kReportDescriptorType = 0x22;
// The kernel's name for an interface that a usbfs client holds.
constexpr char kUsbfsDriver[] = "usbfs";
constexpr char kHidDriver[] = "usbhid";
// Larger transfers are refused, as usbfs refuses what exceeds its memory.
constexpr int kMaxTransfer = 1 << 20;

// The errno a host sees in the URB status for a response.
int urbStatus(const BootloaderResponse &response)
{
    switch (response.outcome) {
    case BootloaderResponse::Outcome::Done:
        return 0;
    case BootloaderResponse::Outcome::Stalled:
        return -EPIPE;
    case BootloaderResponse::Outcome::Gone:
        break;
    }
    return -ENODEV;
}
} // namespace

UsbfsIoctl::UsbfsIoctl(BootloaderModel &model, DeferredCompletions &completions,
                       std::function<void(const BootloaderResponse &)> onResponse)
    : m_model(model), m_completions(completions), m_onResponse(std::move(onResponse)),
      m_descriptors(0, 0, QString(), QString(), QString(), false)
{
}

void UsbfsIoctl::setDescriptors(const BootloaderDescriptors &descriptors)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_descriptors = descriptors;
    // A device plugged in anew comes with the kernel's driver bound.
    m_hidDriverBound = true;
}

// True means the request has been dealt with, even if the client was given an error; false leaves
// it to the caller.
bool UsbfsIoctl::handleIoctl(UMockdevIoctlClient *client, unsigned long request)
{
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        const __u32 capabilities = kCapabilities;
        answer(client, &capabilities, sizeof capabilities);
        return true;
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE:
        claim(client, request == USBDEVFS_RELEASEINTERFACE);
        return true;
    case USBDEVFS_SUBMITURB:
        submit(client);
        return true;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
        reap(client, request == USBDEVFS_REAPURB);
        return true;
    case USBDEVFS_DISCARDURB:
        discard(client);
        return true;
    case USBDEVFS_GETDRIVER:
        getDriver(client);
        return true;
    case USBDEVFS_IOCTL:
        driverIoctl(client);
        return true;
    default:
        return false;
    }
}

// Releasing an interface that this client does not hold gives EINVAL. Claiming the same one twice
// succeeds, since the set holds each number once.
void UsbfsIoctl::claim(UMockdevIoctlClient *client, bool release)
{
    UMockdevIoctlData *data = argument(client, sizeof(unsigned int));
    if (!data) {
        fail(client, EFAULT);
        return;
    }
    int number = 0;
    std::memcpy(&number, data->data, sizeof number);
    int interfaces = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        interfaces = m_descriptors.interfaceCount();
    }
    QSet<int> &claimed = m_claims[client];
    if (number < 0 || number >= interfaces) {
        fail(client, EINVAL);
    } else if (release) {
        if (claimed.remove(number))
            umockdev_ioctl_client_complete(client, 0, 0);
        else
            fail(client, EINVAL);
    } else if (number == BootloaderDescriptors::kHidInterface && m_hidDriverBound) {
        // The kernel's HID driver holds it until a host detaches it.
        fail(client, EBUSY);
    } else {
        claimed.insert(number);
        umockdev_ioctl_client_complete(client, 0, 0);
    }
}

// The HID flag comes first, then the claims of all clients, so another client's claim shows up
// too. No lock is needed, as the claims belong to umockdev's thread.
QByteArray UsbfsIoctl::driverOf(int interface) const
{
    if (interface == BootloaderDescriptors::kHidInterface && m_hidDriverBound)
        return kHidDriver;
    for (const QSet<int> &claimed : m_claims) {
        if (claimed.contains(interface))
            return kUsbfsDriver;
    }
    return QByteArray();
}

void UsbfsIoctl::getDriver(UMockdevIoctlClient *client)
{
    UMockdevIoctlData *data = argument(client, sizeof(usbdevfs_getdriver));
    if (!data) {
        fail(client, EFAULT);
        return;
    }
    auto *query = reinterpret_cast<usbdevfs_getdriver *>(data->data);
    const QByteArray driver = driverOf(int(query->interface));
    if (driver.isEmpty()) {
        fail(client, ENODATA);
        return;
    }
    std::memset(query->driver, 0, sizeof query->driver);
    std::memcpy(query->driver, driver.constData(), size_t(driver.size()));
    umockdev_ioctl_client_complete(client, 0, 0);
}

// A host detaches the kernel driver here before it claims the HID interface: DISCONNECT clears the
// flag that makes claim() answer EBUSY, and CONNECT sets it again.
void UsbfsIoctl::driverIoctl(UMockdevIoctlClient *client)
{
    UMockdevIoctlData *data = argument(client, sizeof(usbdevfs_ioctl));
    if (!data) {
        fail(client, EFAULT);
        return;
    }
    usbdevfs_ioctl command = {};
    std::memcpy(&command, data->data, sizeof command);
    int interfaces = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        interfaces = m_descriptors.interfaceCount();
    }
    if (command.ifno < 0 || command.ifno >= interfaces) {
        fail(client, EINVAL);
        return;
    }
    // Only the HID interface has a kernel driver to let go of and take back.
    const bool hid = command.ifno == BootloaderDescriptors::kHidInterface;
    switch (command.ioctl_code) {
    case USBDEVFS_DISCONNECT:
        if (!hid || !m_hidDriverBound) {
            fail(client, ENODATA);
            return;
        }
        m_hidDriverBound = false;
        break;
    case USBDEVFS_CONNECT:
        // Binding again needs the interface free of both drivers. While usbhid is bound or a
        // client still claims it the answer is EBUSY, so a host must release it first.
        if (!hid || !driverOf(command.ifno).isEmpty()) {
            fail(client, EBUSY);
            return;
        }
        m_hidDriverBound = true;
        // The kernel answers how many drivers it bound.
        umockdev_ioctl_client_complete(client, 1, 0);
        return;
    default:
        fail(client, ENOTTY);
        return;
    }
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Expects all eight setup bytes. The 16-bit fields are little-endian: wValue bytes 00 22 read as
// 0x2200, whose high byte 0x22 asks for the report descriptor.
bool UsbfsIoctl::controlReply(const QByteArray &setup, QByteArray *reply) const
{
    const quint8 requestType = quint8(setup.at(0));
    const quint8 request = quint8(setup.at(1));
    const quint16 value = qFromLittleEndian<quint16>(setup.constData() + 2);
    const quint16 index = qFromLittleEndian<quint16>(setup.constData() + 4);
    const quint16 length = qFromLittleEndian<quint16>(setup.constData() + 6);
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool knownInterface = index < m_descriptors.interfaceCount();
    // The standard requests every device answers, and the HID interface's
    // report descriptor and idle rate: what generic tools ask.
    if (request == kGetStatus && (requestType == kStandardDeviceIn ||
                                  (requestType == kStandardInterfaceIn && knownInterface) ||
                                  requestType == kStandardEndpointIn)) {
        // Bus-powered, no remote wake-up, no endpoint halted.
        *reply = QByteArray(2, '\0');
    } else if (requestType == kStandardDeviceIn && request == kGetConfiguration) {
        *reply = QByteArray(1, '\x01');
    } else if (requestType == kStandardInterfaceIn && request == kGetInterface && knownInterface) {
        *reply = QByteArray(1, '\0');
    } else if (requestType == kStandardInterfaceIn && request == kGetDescriptor &&
               (value >> 8) == kReportDescriptorType &&
               index == BootloaderDescriptors::kHidInterface) {
        *reply = BootloaderDescriptors::hidReport();
    } else if (requestType == kClassInterfaceOut && request == kSetIdle &&
               index == BootloaderDescriptors::kHidInterface) {
        // Success without data has to return here, as the check further down turns an empty reply
        // into a stall.
        reply->clear();
        return true;
    } else if (requestType == kStandardDeviceIn && request == kGetDescriptor) {
        *reply = descriptor(value);
    } else {
        return false;
    }
    if (reply->isEmpty())
        return false;
    // wLength caps the answer: a host that asks for 9 bytes of a longer configuration descriptor
    // gets just the first 9.
    reply->truncate(length);
    return true;
}

// The high byte is the descriptor type and the low byte the index, so 0x0302 asks for string 2.
// controlReply() already holds the mutex; locking it here again would deadlock.
QByteArray UsbfsIoctl::descriptor(quint16 value) const
{
    QByteArray reply;
    switch (value >> 8) {
    case 1:
        reply = m_descriptors.device();
        break;
    case 2:
        reply = m_descriptors.configuration();
        break;
    case 3:
        reply = m_descriptors.string(value & 0xFF);
        break;
    default:
        break;
    }
    return reply;
}

// The outcome is fixed here, and reaping only decides when the host learns of it. A refusal
// through fail() queues nothing, whereas a stall is a successful submit whose URB carries -EPIPE.
void UsbfsIoctl::submit(UMockdevIoctlClient *client)
{
    UMockdevIoctlData *urbData = argument(client, sizeof(usbdevfs_urb));
    if (!urbData) {
        fail(client, EFAULT);
        return;
    }
    auto *urb = reinterpret_cast<usbdevfs_urb *>(urbData->data);
    const int length = urb->buffer_length;
    if (length < 0 || length > kMaxTransfer) {
        fail(client, EINVAL);
        return;
    }
    // The buffer member points into the client's own memory, so it has to be resolved before it
    // can be read or filled. A transfer without data has none.
    UMockdevIoctlData *buffer =
        length > 0 ? umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer),
                                                 size_t(length), nullptr)
                   : nullptr;
    const QByteArray bytes =
        buffer ? QByteArray(reinterpret_cast<const char *>(buffer->data), length) : QByteArray();
    const qint64 now = LabServer::nowMicros();
    qint64 due = now;
    bool hasBulk = false;
    {
        // Copied out in a scope of its own, because controlReply() takes the same mutex below.
        std::lock_guard<std::mutex> lock(m_mutex);
        hasBulk = m_descriptors.hasBulkInterface();
    }

    if (urb->type == USBDEVFS_URB_TYPE_CONTROL && (urb->endpoint & 0x7F) == 0) {
        QByteArray reply;
        if (length < kSetupBytes) {
            fail(client, EINVAL);
            return;
        }
        due = now + m_model.timing().controlMicros;
        if (controlReply(bytes.left(kSetupBytes), &reply)) {
            // The setup packet uses 8 bytes of the buffer: of a length of 72, 64 are left for the
            // reply, and more would run past the end. actual_length counts the data alone.
            reply.truncate(length - kSetupBytes);
            if (!reply.isEmpty())
                std::memcpy(buffer->data + kSetupBytes, reply.constData(), size_t(reply.size()));
            urb->status = 0;
            urb->actual_length = int(reply.size());
        } else {
            urb->status = -EPIPE;
            urb->actual_length = 0;
        }
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && hasBulk &&
               urb->endpoint == BootloaderDescriptors::kBulkOutEndpoint) {
        // The model takes the block in at submit time and tells when the transfer ends. A refused
        // block reports no bytes at all, not a partial count.
        const BootloaderResponse response = m_model.bulkOut(bytes, now);
        urb->status = urbStatus(response);
        urb->actual_length = response.ok() ? length : 0;
        due = response.doneAtMicros;
        if (m_onResponse)
            m_onResponse(response);
    } else {
        // No such endpoint on this device.
        fail(client, ENOENT);
        return;
    }
    m_urbs.push_back({client, urbData->client_addr, due});
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Serves only clients that still have URBs queued; once the last is handed back, the request is
// left to the caller again.
bool UsbfsIoctl::handleStaleIoctl(UMockdevIoctlClient *client, unsigned long request)
{
    if (request != USBDEVFS_REAPURB && request != USBDEVFS_REAPURBNDELAY)
        return false;
    const bool held = std::any_of(m_urbs.begin(), m_urbs.end(),
                                  [client](const Urb &urb) { return urb.client == client; });
    if (!held)
        return false;
    reap(client, false, true);
    return true;
}

void UsbfsIoctl::reap(UMockdevIoctlClient *client, bool wait, bool anyTime)
{
    UMockdevIoctlData *data = argument(client, sizeof(void *));
    if (!data) {
        fail(client, EFAULT);
        return;
    }
    const qint64 now = LabServer::nowMicros();
    auto mine = m_urbs.end();
    for (auto it = m_urbs.begin(); it != m_urbs.end(); ++it) {
        if (it->client != client)
            continue;
        // Strictly less keeps the earlier submission when two are due together. With URBs due at
        // 500 and 300, the one due at 300 goes first.
        if (mine == m_urbs.end() || it->dueMicros < mine->dueMicros)
            mine = it;
    }
    // EAGAIN goes out when the client has nothing queued, even for a blocking reap, or when a
    // non-blocking one comes before the due time.
    if (mine == m_urbs.end() || (!wait && !anyTime && mine->dueMicros > now)) {
        fail(client, EAGAIN);
        return;
    }
    std::memcpy(data->data, &mine->address, sizeof(void *));
    // Read before the erase, which invalidates the iterator. A stale reap puts the present time in
    // place of the due time, so the answer is not held back.
    const qint64 due = anyTime ? now : mine->dueMicros;
    m_urbs.erase(mine);
    // A blocking reap returns when the transfer has ended.
    m_completions.complete(client, 0, 0, due, now);
}

// Cancelling does not drop the URB: it is marked -ENOENT and made due at once, and the host still
// has to reap it, as with real usbfs.
void UsbfsIoctl::discard(UMockdevIoctlClient *client)
{
    quint64 address = 0;
    std::memcpy(&address, umockdev_ioctl_client_get_arg(client)->data, sizeof address);
    for (Urb &urb : m_urbs) {
        if (urb.client != client || urb.address != address)
            continue;
        UMockdevIoctlData *data = argument(client, sizeof(usbdevfs_urb));
        if (!data) {
            fail(client, EFAULT);
            return;
        }
        auto *cancelled = reinterpret_cast<usbdevfs_urb *>(data->data);
        cancelled->status = -ENOENT;
        cancelled->actual_length = 0;
        urb.dueMicros = LabServer::nowMicros();
        umockdev_ioctl_client_complete(client, 0, 0);
        return;
    }
    fail(client, EINVAL);
}

void UsbfsIoctl::clientGone(UMockdevIoctlClient *client)
{
    // Clients are known by pointer alone, so leftovers would hold interfaces for a client that has
    // gone, or pass to a new one at the same address. A detached HID driver stays detached.
    m_claims.remove(client);
    m_urbs.erase(std::remove_if(m_urbs.begin(), m_urbs.end(),
                                [client](const Urb &urb) { return urb.client == client; }),
                 m_urbs.end());
}
