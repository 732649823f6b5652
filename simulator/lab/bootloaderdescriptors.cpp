#include "bootloaderdescriptors.h"

#include <QtEndian>

namespace {
constexpr quint8 kDeviceType = 1;
constexpr quint8 kConfigurationType = 2;
constexpr quint8 kStringType = 3;
constexpr quint8 kInterfaceType = 4;
constexpr quint8 kEndpointType = 5;
constexpr quint8 kHidType = 0x21;
constexpr quint8 kReportType = 0x22;
constexpr quint8 kHidClass = 0x03;
constexpr quint8 kVendorClass = 0xFF;
constexpr quint8 kInterrupt = 0x03;
constexpr quint8 kBulk = 0x02;
// A string descriptor holds at most 126 UTF-16 units.
constexpr int kMaxStringUnits = 126;

QByteArray word(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray interface(quint8 number, quint8 classCode)
{
    return QByteArray("\x09") + char(kInterfaceType) + char(number) + '\0' + '\x01' +
           char(classCode) + '\0' + '\0' + '\0';
}

QByteArray endpoint(quint8 address, quint8 type, quint8 interval)
{
    return QByteArray("\x07") + char(kEndpointType) + char(address) + char(type) +
           word(BootloaderDescriptors::kMaxPacket) + char(interval);
}

QByteArray utf16String(const QString &text)
{
    QByteArray units;
    const QString cut = text.left(kMaxStringUnits);
    for (const QChar c : cut)
        units += word(c.unicode());
    return char(2 + units.size()) + QByteArray(1, char(kStringType)) + units;
}
} // namespace

BootloaderDescriptors::BootloaderDescriptors(quint16 vendorId, quint16 productId,
                                             const QString &manufacturer, const QString &product,
                                             const QString &serial, bool bulkInterface)
    : m_vendorId(vendorId), m_productId(productId), m_manufacturer(manufacturer),
      m_product(product), m_serial(serial), m_bulk(bulkInterface)
{
}

QByteArray BootloaderDescriptors::device() const
{
    // USB 2.0, class from the interfaces, 64-byte control endpoint, strings
    // 1 to 3 (no serial number string when there is none), one configuration.
    return QByteArray("\x12") + char(kDeviceType) + word(0x0200) + '\0' + '\0' + '\0' +
           char(kMaxPacket) + word(m_vendorId) + word(m_productId) + word(kDeviceRelease) + '\x01' +
           '\x02' + char(m_serial.isEmpty() ? 0 : 3) + '\x01';
}

QByteArray BootloaderDescriptors::configuration() const
{
    const QByteArray report = hidReport();
    QByteArray body = interface(kHidInterface, kHidClass) + '\x09' + char(kHidType) + word(0x0111) +
                      '\0' + '\x01' + char(kReportType) + word(quint16(report.size())) +
                      endpoint(kInterruptInEndpoint, kInterrupt, 1);
    if (m_bulk)
        body += interface(kBulkInterface, kVendorClass) + endpoint(kBulkOutEndpoint, kBulk, 0);
    // Bus powered, 100 mA.
    return QByteArray("\x09") + char(kConfigurationType) + word(quint16(9 + body.size())) +
           char(interfaceCount()) + '\x01' + '\0' + '\x80' + char(50) + body;
}

QByteArray BootloaderDescriptors::string(int index) const
{
    switch (index) {
    case 0:
        // US English only.
        return QByteArray("\x04\x03\x09\x04", 4);
    case 1:
        return utf16String(m_manufacturer);
    case 2:
        return utf16String(m_product);
    case 3:
        return m_serial.isEmpty() ? QByteArray() : utf16String(m_serial);
    default:
        return QByteArray();
    }
}

QByteArray BootloaderDescriptors::hidReport()
{
    static const unsigned char kReport[] = {
        0x06, 0x00, 0xFF, // usage page (vendor 0xFF00)
        0x09, 0x01,       // usage 1
        0xA1, 0x01,       // collection (application)
        0x15, 0x00,       //   logical minimum 0
        0x26, 0xFF, 0x00, //   logical maximum 255
        0x75, 0x08,       //   report size 8 bits
        0x85, 0x01,       //   report ID 1: command
        0x95, 0x3F,       //   report count 63
        0x09, 0x01,       //   usage 1
        0x91, 0x02,       //   output (data, variable, absolute)
        0x85, 0x02,       //   report ID 2: image data
        0x95, 0x3F,       //   report count 63
        0x09, 0x02,       //   usage 2
        0x91, 0x02,       //   output
        0x85, 0x03,       //   report ID 3: status
        0x95, 0x0E,       //   report count 14
        0x09, 0x03,       //   usage 3
        0xB1, 0x02,       //   feature
        0x09, 0x03,       //   usage 3
        0x81, 0x02,       //   input
        0x85, 0x04,       //   report ID 4: description
        0x95, 0x20,       //   report count 32
        0x09, 0x04,       //   usage 4
        0xB1, 0x02,       //   feature
        0xC0,             // end collection
    };
    return QByteArray(reinterpret_cast<const char *>(kReport), int(sizeof kReport));
}

QByteArray BootloaderDescriptors::hex(const QByteArray &bytes)
{
    return bytes.toHex().toUpper();
}
