#pragma once

#include "hidproxy.h"

#include <memory>

// HIDProxy on hidapi (hidraw), with libusb-1.0 for the USB-level view of the
// same device: class codes, interfaces and endpoints, and bulk transfers on a
// non-HID interface. The USB side is attached on first need by matching the
// serial number string, and released when the device closes.
class HIDProxyDesktop : public HIDProxy
{
    Q_OBJECT

public:
    explicit HIDProxyDesktop(QObject *parent = nullptr);
    ~HIDProxyDesktop() override;

    QStringList devices(int vendorId, int productId, const QString &productPattern) override;
    QStringList devices(const QString &manufacturerPattern, const QString &productPattern) override;
    QList<HIDDeviceInfo> deviceInfos(int vendorId, int productId,
                                     const QString &productPattern) override;
    QString device() const override;
    bool setDevice(const QString &name) override;
    UsbClassTriple deviceClass() override;
    int interfaceCount() override;
    UsbClassTriple interfaceClass(int index) override;
    int endpointCount(int index) override;
    bool isOpen() const override;
    bool isDesktop() const override { return true; }
    void close() override;
    int quirks() const override { return m_quirks; }
    void setQuirks(int quirks) override { m_quirks = quirks; }
    bool getFeature(int length, QByteArray &out, int reportId = -1) override;
    bool bulkWrite(int interfaceNumber, const QByteArray &data, int timeoutMs) override;
    QByteArray bulkRead(int interfaceNumber, int length, int timeoutMs,
                        bool *ok = nullptr) override;

protected:
    int readReport() override;
    bool writeReport(int length) override;
    bool writeFeatureReport(const char *data, int length) override;

private:
    struct Handles;

    // Everything hidapi lists that matches; empty patterns match anything.
    QList<HIDDeviceInfo> enumerate(int vendorId, int productId, const QString &manufacturerPattern,
                                   const QString &productPattern) const;
    static QString deviceName(int vendorId, int productId, const QString &serial);
    QString serialNumber() const;
    bool attachUsbHandle();
    void releaseUsb();
    void claimInterface(int interfaceNumber);
    // The first bulk endpoint of the interface in the given direction, or -1;
    // its maximum packet size in *packetSize.
    int bulkEndpoint(int interfaceNumber, bool in, int *packetSize);

    std::unique_ptr<Handles> d;
    int m_quirks = QUIRK_NONE;
    quint16 m_vendorId = 0;
    quint16 m_productId = 0;
};
