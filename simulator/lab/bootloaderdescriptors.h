#pragma once

#include <QByteArray>
#include <QString>

// What the emulated bootloader tells the host about itself at USB level: its
// device and configuration descriptors (interface 0: HID with an interrupt IN
// endpoint; optionally interface 1: vendor class with a bulk OUT endpoint),
// its string descriptors, and the HID report descriptor (reports 1 and 2:
// 63-byte output; 3: 14-byte feature and input; 4: 32-byte feature).
class BootloaderDescriptors
{
public:
    static constexpr quint8 kInterruptInEndpoint = 0x81;
    static constexpr quint8 kBulkOutEndpoint = 0x02;
    static constexpr int kHidInterface = 0;
    static constexpr int kBulkInterface = 1;
    static constexpr int kMaxPacket = 64;
    static constexpr quint16 kDeviceRelease = 0x0100;

    BootloaderDescriptors(quint16 vendorId, quint16 productId, const QString &manufacturer,
                          const QString &product, const QString &serial, bool bulkInterface);

    QByteArray device() const;
    QByteArray configuration() const;
    // Index 0 is the language table; 1 to 3 manufacturer, product and serial
    // number. Empty for an index the device does not have.
    QByteArray string(int index) const;
    int interfaceCount() const { return m_bulk ? 2 : 1; }
    bool hasBulkInterface() const { return m_bulk; }

    static QByteArray hidReport();
    // Descriptor bytes as an unbroken hex string, for a umockdev record.
    static QByteArray hex(const QByteArray &bytes);

private:
    quint16 m_vendorId;
    quint16 m_productId;
    QString m_manufacturer;
    QString m_product;
    QString m_serial;
    bool m_bulk;
};
