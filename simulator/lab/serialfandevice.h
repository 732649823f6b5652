#pragma once

#include "emulateddevice.h"
#include "fanresponse.h"
#include "labpty.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <deque>

class FanEmulatorModel;
class ModemControlIoctl;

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
    bool isPlugged() const override { return m_pty.isOpen(); }
    bool plug(LabTestbed &bed, QString *error) override;
    void unplug() override;
    int pollFd() const override { return m_pty.master(); }
    qint64 serve(qint64 nowMicros) override;

    // Whether the modem-control ioctls are answered (the default). While they
    // are, umockdev passes every read() and write() on the host's port through
    // its ioctl thread too, a few hundred microseconds per call that a real
    // CDC-ACM port does not cost; a lab that times the line protocol turns
    // them off. Takes effect for ports the host opens afterwards.
    void setModemControlEmulated(bool emulated);

    // Told (on the serving thread, lock held) when the device left on its own.
    void setDepartureHandler(std::function<void(FanResponse::Departure)> handler);

    // umockdev-record text of the USB device, its interface and the tty.
    QByteArray sysfsRecord() const;

private:
    struct Pending
    {
        qint64 dueMicros = 0;
        QByteArray bytes;
        FanResponse::Departure departure = FanResponse::Departure::Stays;
    };

    QString devNode() const;
    QString usbPath() const;
    QString interfacePath() const;
    QString ttyPath() const;
    int minor() const;
    // Attaches or detaches the ioctl handler to match m_modemControl.
    bool attachModemControl(QString *error);
    void readInput(qint64 nowMicros);
    void schedule(const FanResponse &response, qint64 nowMicros);
    bool sendDue(qint64 nowMicros, FanResponse::Departure *departure);

    FanEmulatorModel &m_model;
    QString m_nodeName;
    LabTestbed *m_bed = nullptr;
    std::unique_ptr<ModemControlIoctl> m_modem;
    bool m_ioctlAttached = false;
    bool m_modemControl = true;
    LabPty m_pty;
    QString m_serial;
    std::deque<Pending> m_queue;
    std::function<void(FanResponse::Departure)> m_departureHandler;
};
