/*
 * Implements the proxy on two libraries: hidapi lists and opens the device and carries its
 * reports, while libusb answers the class queries and moves bulk data. setDevice() opens the
 * hidapi handle only and stores the vendor and product ID. The first class query or bulk transfer
 * has attachUsbHandle() look up the same device in libusb by those IDs and the serial number. Bulk
 * transfers call bulkEndpoint() first, which attaches that handle, and then claimInterface(),
 * which needs it.
 */
#include "hidproxydesktop.h"

#include "hiddevicename.h"
#include "usbstringdescriptor.h"

#include <QRegularExpression>
#include <algorithm>
#include <hidapi.h>
#include <libusb.h>
#include <string>
#include <vector>

namespace {
// Serial numbers are USB string descriptors: at most 126 UTF-16 units; the
// buffer also takes the terminating zero.
constexpr size_t kSerialUnits = 128;
// The length field of a USB descriptor is a single byte, so no string descriptor is longer than
// this.
constexpr int kStringDescriptorBytes = 255;
constexpr unsigned int kControlTimeoutMs = 1000;
// hidraw reports bulk packet sizes that are multiples of this one too.
constexpr int kFullSpeedPacket = 64;
// A bulk read into a buffer larger than this is refused.
constexpr int kMaxBulkRead = 1 << 20;

// hidapi and libusb are set up once per process, by the first proxy; the
// contexts stay until the process ends.
libusb_context *s_usbContext = nullptr;
bool s_librariesReady = false;

// The flag is set before the libraries are tried, so a failed set-up is not repeated. Without a
// libusb context reports still work through hidapi, and attachUsbHandle() returns false.
void initLibraries()
{
    if (s_librariesReady)
        return;
    s_librariesReady = true;
    hid_init();
    if (libusb_init(&s_usbContext) != 0)
        s_usbContext = nullptr;
}

// An empty pattern stands for any string.
bool matchesWhole(const QString &pattern, const QString &text)
{
    // The dot has to match line breaks too, or ".*" would miss a device string that contains one.
    const QRegularExpression expression(
        QRegularExpression::anchoredPattern(pattern.isEmpty() ? QStringLiteral(".*") : pattern),
        QRegularExpression::DotMatchesEverythingOption);
    return expression.match(text).hasMatch();
}

UsbClassTriple classOf(const libusb_interface_descriptor &descriptor)
{
    return {descriptor.bInterfaceClass, descriptor.bInterfaceSubClass,
            descriptor.bInterfaceProtocol};
}
} // namespace

// What the proxy holds of the open device. hid is set as long as the device is open; usb and
// config are added when first needed and go away together in releaseUsb().
struct HIDProxyDesktop::Handles
{
    hid_device *hid = nullptr;
    libusb_device_handle *usb = nullptr;
    libusb_config_descriptor *config = nullptr;
    // Interfaces claimed through usb, one bit each: a claim is kept until
    // the handle is released, not taken and given back around every block.
    quint32 claimed = 0;

    // Alternate setting 0 of interface `index` of configuration 0, or null.
    const libusb_interface_descriptor *interfaceAt(int index) const
    {
        // The index is a position in the configuration's array, and the checks cover a missing
        // configuration and an index outside 0 to bNumInterfaces - 1.
        if (!config || index < 0 || index >= config->bNumInterfaces)
            return nullptr;
        const libusb_interface &interface = config->interface[index];
        return interface.num_altsetting > 0 ? &interface.altsetting[0] : nullptr;
    }
};

HIDProxyDesktop::HIDProxyDesktop(QObject *parent) : HIDProxy(parent), d(new Handles)
{
    initLibraries();
}

HIDProxyDesktop::~HIDProxyDesktop()
{
    // No signals from here on: the receivers may be gone already.
    releaseUsb();
    // close() is not used here because it emits deviceChanged().
    if (d->hid)
        hid_close(d->hid);
}

QString HIDProxyDesktop::deviceName(int vendorId, int productId, const QString &serial)
{
    return HidDeviceName::format(vendorId, productId, serial);
}

QList<HIDDeviceInfo> HIDProxyDesktop::enumerate(int vendorId, int productId,
                                                const QString &manufacturerPattern,
                                                const QString &productPattern) const
{
    // hidapi takes 0 as "any", so negative numbers are turned into 0 as well.
    const unsigned short vendor = vendorId > 0 ? (unsigned short)vendorId : 0;
    const unsigned short product = productId > 0 ? (unsigned short)productId : 0;
    QList<HIDDeviceInfo> found;
    hid_device_info *list = hid_enumerate(vendor, product);
    // info points into hidapi's list, which therefore has to live until the loop is over.
    for (const hid_device_info *info = list; info; info = info->next) {
        HIDDeviceInfo entry;
        entry.vendorId = info->vendor_id;
        entry.productId = info->product_id;
        entry.manufacturer = UsbStringDescriptor::fromWide(info->manufacturer_string);
        entry.product = UsbStringDescriptor::fromWide(info->product_string);
        entry.serialNumber = UsbStringDescriptor::fromWide(info->serial_number);
        if ((vendor != 0 && entry.vendorId != vendor) ||
            (product != 0 && entry.productId != product) ||
            !matchesWhole(manufacturerPattern, entry.manufacturer) ||
            !matchesWhole(productPattern, entry.product))
            continue;
        found.append(entry);
    }
    hid_free_enumeration(list);
    return found;
}

QStringList HIDProxyDesktop::devices(int vendorId, int productId, const QString &productPattern)
{
    QStringList names;
    const QList<HIDDeviceInfo> infos = enumerate(vendorId, productId, QString(), productPattern);
    // With an empty serial number the name would end at its second colon, a form
    // HidDeviceName::parse() turns down; "S/N" fills that place.
    for (const HIDDeviceInfo &info : infos)
        names << deviceName(info.vendorId, info.productId,
                            info.serialNumber.isEmpty() ? QStringLiteral("S/N")
                                                        : info.serialNumber);
    return names;
}

QStringList HIDProxyDesktop::devices(const QString &manufacturerPattern,
                                     const QString &productPattern)
{
    QStringList names;
    const QList<HIDDeviceInfo> infos = enumerate(0, 0, manufacturerPattern, productPattern);
    for (const HIDDeviceInfo &info : infos)
        names << deviceName(info.vendorId, info.productId,
                            info.serialNumber.isEmpty() ? QStringLiteral("S/N")
                                                        : info.serialNumber);
    return names;
}

QList<HIDDeviceInfo> HIDProxyDesktop::deviceInfos(int vendorId, int productId,
                                                  const QString &productPattern)
{
    return enumerate(vendorId, productId, QString(), productPattern);
}

QString HIDProxyDesktop::serialNumber() const
{
    // The array is zeroed and one element longer than hidapi is told, so the string ends in a zero
    // even if all kSerialUnits elements are filled.
    wchar_t serial[kSerialUnits + 1] = {};
    if (!d->hid || hid_get_serial_number_string(d->hid, serial, kSerialUnits) != 0)
        return QString();
    return QString::fromWCharArray(serial);
}

QString HIDProxyDesktop::device() const
{
    if (!d->hid)
        return QString();
    return deviceName(m_vendorId, m_productId, serialNumber());
}

// The old device is closed before the name is checked, so a malformed name also leaves the proxy
// closed.
bool HIDProxyDesktop::setDevice(const QString &name)
{
    if (isOpen())
        close();
    HidDeviceName::Parts parts;
    if (!HidDeviceName::parse(name, &parts))
        return false;
    const std::wstring serial = parts.serial.toStdWString();
    d->hid = hid_open(parts.vendorId, parts.productId, serial.c_str());
    if (!d->hid)
        return false;
    // Stored before the signal goes out: device() and attachUsbHandle() build on these two
    // numbers, and a slot may call either.
    m_vendorId = parts.vendorId;
    m_productId = parts.productId;
    // Has to come before polling starts, since a blocking hid_read() would hold up the thread
    // until a report arrives.
    hid_set_nonblocking(d->hid, 1);
    startPolling();
    emit deviceChanged(name);
    return true;
}

bool HIDProxyDesktop::isOpen() const
{
    return d->hid != nullptr;
}

// Gives back in reverse order what was taken: interfaces while the handle is still open, then the
// configuration, then the handle. The loop ends with the last bit: for claimed = 5 it releases
// interface 0, skips 1, releases 2 and stops. Calling it with nothing attached does nothing.
void HIDProxyDesktop::releaseUsb()
{
    for (int number = 0; d->usb && d->claimed; ++number) {
        if (d->claimed & (1u << number)) {
            libusb_release_interface(d->usb, number);
            d->claimed &= ~(1u << number);
        }
    }
    d->claimed = 0;
    if (d->config) {
        libusb_free_config_descriptor(d->config);
        d->config = nullptr;
    }
    if (d->usb) {
        libusb_close(d->usb);
        d->usb = nullptr;
    }
}

void HIDProxyDesktop::close()
{
    // Timers and queue are stopped first, so that nothing is left to send or poll once the handle
    // is gone.
    stopTraffic();
    releaseUsb();
    if (d->hid) {
        hid_close(d->hid);
        // Cleared before the signal, so that isOpen() is already false in the slots. A second
        // close() finds null and emits nothing.
        d->hid = nullptr;
        emit deviceChanged(QString());
    }
}

int HIDProxyDesktop::readReport()
{
    if (!d->hid)
        return -1;
    // One byte more than the report size leaves room for the ID byte; the input buffer is
    // allocated to match.
    const int count = hid_read(d->hid, reinterpret_cast<unsigned char *>(inputBuffer()),
                               size_t(reportSize()) + 1);
    return count < 0 ? -1 : count;
}

bool HIDProxyDesktop::writeReport(int length)
{
    if (!d->hid)
        return false;
    return hid_write(d->hid, reinterpret_cast<const unsigned char *>(outputBuffer()),
                     size_t(length)) >= length;
}

bool HIDProxyDesktop::writeFeatureReport(const char *data, int length)
{
    if (!d->hid)
        return false;
    return hid_send_feature_report(d->hid, reinterpret_cast<const unsigned char *>(data),
                                   size_t(length)) == length;
}

bool HIDProxyDesktop::getFeature(int length, QByteArray &out, int reportId)
{
    // Emptied first, so a refused or failed read leaves no old data with the caller.
    out.clear();
    if (!d->hid || length < 0 || length > reportSize() || reportId < -2 || reportId > 255)
        return false;
    // Byte 0 carries the report ID in both directions. For a length of 8 the buffer has 9 bytes,
    // and a count of 9 yields the 8 bytes after the ID. A count of 0 or 1 is a success with an
    // empty result.
    std::vector<unsigned char> buffer(size_t(length) + 1, 0);
    buffer[0] = (unsigned char)featureReportId(reportId);
    const int count = (m_quirks & QUIRK_INPUT_VS_FEATURE)
                          ? hid_get_input_report(d->hid, buffer.data(), buffer.size())
                          : hid_get_feature_report(d->hid, buffer.data(), buffer.size());
    if (count < 0)
        return false;
    if (count > 1)
        out = QByteArray(reinterpret_cast<const char *>(buffer.data()) + 1,
                         std::min(count, length + 1) - 1);
    return true;
}

// Opens the libusb handle that belongs to the open HID device and keeps it for later calls. Vendor
// and product ID pick the candidates; the serial number, read from each candidate, tells identical
// models apart. When it returns true, both usb and config are set, which the callers rely on.
bool HIDProxyDesktop::attachUsbHandle()
{
    if (d->usb)
        return true;
    if (!d->hid || !s_usbContext)
        return false;
    const QString serial = serialNumber();
    libusb_device **list = nullptr;
    // An error gives a negative count, which skips the loop, and leaves the list null.
    const ssize_t count = libusb_get_device_list(s_usbContext, &list);
    for (ssize_t i = 0; i < count && !d->usb; ++i) {
        libusb_device *device = list[i];
        libusb_device_descriptor descriptor;
        if (libusb_get_device_descriptor(device, &descriptor) != 0 ||
            descriptor.idVendor != m_vendorId || descriptor.idProduct != m_productId)
            continue;
        // Reading the serial number takes a control transfer, and that needs an open handle;
        // candidates that turn out wrong are closed again below.
        libusb_device_handle *handle = nullptr;
        if (libusb_open(device, &handle) != 0)
            continue;
        unsigned char reply[kStringDescriptorBytes] = {};
        // The request value holds the descriptor type in its high byte and the string index in its
        // low byte: type 3 with index 2 gives 0x0302.
        const int received = libusb_control_transfer(
            handle, LIBUSB_ENDPOINT_IN | LIBUSB_REQUEST_TYPE_STANDARD | LIBUSB_RECIPIENT_DEVICE,
            LIBUSB_REQUEST_GET_DESCRIPTOR,
            quint16((LIBUSB_DT_STRING << 8) | descriptor.iSerialNumber), 0, reply, sizeof reply,
            kControlTimeoutMs);
        QString text;
        // The test for a failed transfer goes first, which keeps a negative length away from
        // QByteArray.
        if (received < 0 ||
            !UsbStringDescriptor::decode(
                QByteArray(reinterpret_cast<const char *>(reply), received), &text) ||
            text != serial) {
            libusb_close(handle);
            continue;
        }
        // Stored before the configuration is read, so that releaseUsb() can close the handle if
        // that read fails.
        d->usb = handle;
        if (libusb_get_config_descriptor(device, 0, &d->config) != 0) {
            d->config = nullptr;
            releaseUsb();
            break;
        }
    }
    // The 1 drops the list's reference to each device; the opened handle holds a reference of its
    // own, so its device stays valid.
    if (list)
        libusb_free_device_list(list, 1);
    return d->usb != nullptr;
}

UsbClassTriple HIDProxyDesktop::deviceClass()
{
    libusb_device_descriptor descriptor;
    if (!attachUsbHandle() ||
        libusb_get_device_descriptor(libusb_get_device(d->usb), &descriptor) != 0)
        return {};
    return {descriptor.bDeviceClass, descriptor.bDeviceSubClass, descriptor.bDeviceProtocol};
}

int HIDProxyDesktop::interfaceCount()
{
    return attachUsbHandle() ? d->config->bNumInterfaces : 0;
}

UsbClassTriple HIDProxyDesktop::interfaceClass(int index)
{
    const libusb_interface_descriptor *interface =
        attachUsbHandle() ? d->interfaceAt(index) : nullptr;
    return interface ? classOf(*interface) : UsbClassTriple();
}

int HIDProxyDesktop::endpointCount(int index)
{
    const libusb_interface_descriptor *interface =
        attachUsbHandle() ? d->interfaceAt(index) : nullptr;
    return interface ? interface->bNumEndpoints : 0;
}

// Returns the address of the first bulk endpoint in the wanted direction, or -1, in which case
// packetSize is left as it was. A result of 0 or more also means that d->usb is open.
int HIDProxyDesktop::bulkEndpoint(int interfaceNumber, bool in, int *packetSize)
{
    const libusb_interface_descriptor *interface =
        attachUsbHandle() ? d->interfaceAt(interfaceNumber) : nullptr;
    if (!interface)
        return -1;
    for (int i = 0; i < interface->bNumEndpoints; ++i) {
        const libusb_endpoint_descriptor &endpoint = interface->endpoint[i];
        // The top bit of the address is the direction: 0x81 is endpoint 1 towards the host, 0x01
        // is endpoint 1 towards the device.
        const bool isIn = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0;
        if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK &&
            isIn == in) {
            *packetSize = endpoint.wMaxPacketSize;
            return endpoint.bEndpointAddress;
        }
    }
    return -1;
}

// Each claim and release is a request to the kernel (through umockdev's
// socket in the device lab, 0.6-1.6 ms there): held from the first transfer
// on, a 128 KiB bulk flash makes two instead of 512.
void HIDProxyDesktop::claimInterface(int interfaceNumber)
{
    if (interfaceNumber < 0 || interfaceNumber >= 32) {
        // Beyond what the bits hold: the kernel gives it back with the handle.
        libusb_claim_interface(d->usb, interfaceNumber);
        return;
    }
    const quint32 bit = 1u << interfaceNumber;
    // A refused claim leaves the bit clear, so the next transfer tries again.
    if (!(d->claimed & bit) && libusb_claim_interface(d->usb, interfaceNumber) == 0)
        d->claimed |= bit;
}

bool HIDProxyDesktop::bulkWrite(int interfaceNumber, const QByteArray &data, int timeoutMs)
{
    int packetSize = 0;
    const int endpoint = bulkEndpoint(interfaceNumber, false, &packetSize);
    if (endpoint < 0)
        return false;
    // A driver may hold the interface; the transfer can go through anyway.
    claimInterface(interfaceNumber);
    // libusb wants a writable pointer; data() on this copy detaches it, and the caller's bytes
    // stay untouched.
    QByteArray bytes = data;
    int moved = 0;
    // libusb reads a time-out of 0 as no limit, so a negative timeoutMs waits without limit too.
    int result = libusb_bulk_transfer(
        d->usb, (unsigned char)endpoint, reinterpret_cast<unsigned char *>(bytes.data()),
        int(bytes.size()), &moved, (unsigned int)std::max(0, timeoutMs));
    // A transfer that ends on a packet boundary is closed by a zero-length
    // packet, so that the device sees where it ends.
    if (result == 0 && (moved == packetSize || moved % kFullSpeedPacket == 0)) {
        // With 64-byte packets, 128 bytes are followed by an empty packet and 100 bytes are not.
        // If the empty packet fails, the whole write counts as failed although the data has gone
        // out.
        unsigned char none = 0;
        int zero = 0;
        result = libusb_bulk_transfer(d->usb, (unsigned char)endpoint, &none, 0, &zero,
                                      (unsigned int)std::max(0, timeoutMs));
    }
    return result == 0 && moved == data.size();
}

QByteArray HIDProxyDesktop::bulkRead(int interfaceNumber, int length, int timeoutMs, bool *ok)
{
    // Set first, so that every early return reports failure; an empty result with ok true is a
    // read that brought no bytes.
    if (ok)
        *ok = false;
    int packetSize = 0;
    const int endpoint = bulkEndpoint(interfaceNumber, true, &packetSize);
    if (endpoint < 0 || length < 0 || length > kMaxBulkRead)
        return QByteArray();
    claimInterface(interfaceNumber);
    QByteArray bytes(length, '\0');
    int received = 0;
    const int result = libusb_bulk_transfer(d->usb, (unsigned char)endpoint,
                                            reinterpret_cast<unsigned char *>(bytes.data()), length,
                                            &received, (unsigned int)std::max(0, timeoutMs));
    // Bytes that arrived before a time-out or another error are dropped.
    if (result != 0)
        return QByteArray();
    // The device may send less than was asked for: of a 64-byte buffer with 10 bytes received, 10
    // are returned.
    bytes.truncate(received);
    if (ok)
        *ok = true;
    return bytes;
}
