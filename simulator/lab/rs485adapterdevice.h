#pragma once

#include "emulateddevice.h"
#include "usbserialrecord.h"

#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <memory>

class LabTtyNode;
class Rs485BusModel;

// A USB to RS-485 adapter with a bus behind it: a USB serial converter of
// another maker (FTDI's identifiers, driver ftdi_sio) whose tty is
// /dev/ttyUSB<n>, a pty whose master the lab serves. What the host writes
// goes onto the bus at the rate the host set on its port; what the devices
// answer comes back once it has crossed the wire.
class Rs485AdapterDevice : public EmulatedDevice
{
public:
    static constexpr char kVendorIdHex[] = "0403";
    static constexpr char kProductIdHex[] = "6001";
    static constexpr char kManufacturer[] = "FTDI";
    static constexpr char kProductName[] = "USB-RS485 Cable";
    static constexpr char kDefaultSerial[] = "FT4R5BUS";

    // Without a node name the adapter takes the first ttyUSB<n> that neither
    // a port user nor another lab holds.
    explicit Rs485AdapterDevice(Rs485BusModel &bus, const QString &nodeName = QString(),
                                const QString &serial = QString::fromLatin1(kDefaultSerial));
    ~Rs485AdapterDevice() override;

    QString nodeName() const override { return m_nodeName; }
    QString serialNumber() const { return m_serial; }
    bool isPlugged() const override;
    bool plug(LabTestbed &bed, QString *error) override;
    void unplug() override;
    int pollFd() const override;
    qint64 serve(qint64 nowMicros) override;

    // See LabTtyNode::setModemControlEmulated().
    void setModemControlEmulated(bool emulated);

    // The USB device, its interface and the tty, as the testbed gets them.
    UsbSerialRecord record() const;

private:
    Rs485BusModel &m_bus;
    std::unique_ptr<QLockFile> m_nameClaim;
    QString m_nodeName;
    QString m_serial;
    std::unique_ptr<LabTtyNode> m_tty;
    // Bytes for the host that the pty did not take yet.
    QByteArray m_toHost;
};
