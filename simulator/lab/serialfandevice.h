#pragma once

#include "emulateddevice.h"
#include "fanresponse.h"
#include "usbserialrecord.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <deque>

class FanEmulatorModel;
class LabTtyNode;

// The fan emulator on the emulated USB bus: a CDC-ACM serial port (a pty whose
// slave is /dev/<node>) under a USB device with the maker's identifiers, served
// by the firmware model. Unplugging closes the pty, so an open host port sees
// the hang-up a vanished USB device causes.
class SerialFanDevice : public EmulatedDevice
{
public:
    static constexpr const char kProductName[] = "Vorlan2 Fan Emulator";

    SerialFanDevice(FanEmulatorModel &model, const QString &nodeName);
    ~SerialFanDevice() override;

    QString nodeName() const override { return m_nodeName; }
    bool isPlugged() const override;
    bool plug(LabTestbed &bed, QString *error) override;
    void unplug() override;
    int pollFd() const override;
    qint64 serve(qint64 nowMicros) override;

    // See LabTtyNode::setModemControlEmulated().
    void setModemControlEmulated(bool emulated);

    // Told (on the serving thread, lock held) when the device left on its own.
    void setDepartureHandler(std::function<void(FanResponse::Departure)> handler);

    // The USB device, its interface and the tty, as the testbed gets them.
    UsbSerialRecord record() const;

private:
    struct Pending
    {
        qint64 dueMicros = 0;
        QByteArray bytes;
        FanResponse::Departure departure = FanResponse::Departure::Stays;
    };

    void readInput(qint64 nowMicros);
    void schedule(const FanResponse &response, qint64 nowMicros);
    bool sendDue(qint64 nowMicros, FanResponse::Departure *departure);

    FanEmulatorModel &m_model;
    QString m_nodeName;
    std::unique_ptr<LabTtyNode> m_tty;
    QString m_serial;
    std::deque<Pending> m_queue;
    std::function<void(FanResponse::Departure)> m_departureHandler;
};
