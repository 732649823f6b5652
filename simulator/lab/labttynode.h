#pragma once

#include "labpty.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class LabTestbed;
class ModemControlIoctl;
struct UsbSerialRecord;

// The host's end of an emulated serial device: a LabPty whose slave is
// /dev/<node> in the testbed, tied to the device's udev record, with the
// modem-control ioctls answered as a USB serial port accepts them. The device
// reads and writes the master. Not thread-safe: the lab serialises all calls.
class LabTtyNode
{
public:
    explicit LabTtyNode(const QString &nodeName);
    ~LabTtyNode();
    LabTtyNode(const LabTtyNode &) = delete;
    LabTtyNode &operator=(const LabTtyNode &) = delete;

    QString nodeName() const { return m_nodeName; }
    QString devNode() const { return QStringLiteral("/dev/") + m_nodeName; }
    bool isOpen() const { return m_pty.isOpen(); }
    int master() const { return m_pty.master(); }
    int slave() const { return m_pty.slave(); }

    // Opens the pty, adds the device's record to the testbed (close()
    // removes it again) and links /dev/<node> to the pty as the record's
    // device number. False with *error when any step fails; nothing stays.
    bool open(LabTestbed &bed, const UsbSerialRecord &record, QString *error);
    // Removes the device: an open host port sees the hang-up.
    void close();

    // Whether the modem-control ioctls are answered (the default). While they
    // are, umockdev passes every read() and write() on the host's port through
    // its ioctl thread too, a few hundred microseconds per call that a real
    // USB serial port does not cost; a lab that times the line turns them off.
    // Takes effect for ports the host opens afterwards.
    void setModemControlEmulated(bool emulated);

    // Reads what the host wrote, without blocking; empty when nothing waits.
    QByteArray readAvailable();
    // Writes as much as the pty takes now; the number of bytes taken (0 while
    // it is full).
    int writeSome(const QByteArray &bytes);

private:
    bool attachModemControl(QString *error);

    QString m_nodeName;
    LabTestbed *m_bed = nullptr;
    std::unique_ptr<ModemControlIoctl> m_modem;
    bool m_ioctlAttached = false;
    bool m_modemControl = true;
    LabPty m_pty;
    QStringList m_sysPaths;
};
