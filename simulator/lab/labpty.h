#pragma once

#include <QString>
#include <QtGlobal>

// The pty behind an emulated character device: the host opens the slave
// through the device node; the lab writes the device's output into the
// master (non-blocking) and holds the slave open as well, so that the master
// never reports a hang-up while the host has the node closed. Closing both
// ends hangs up a host that still has the node open, as a vanished USB device
// does. Bytes pass unchanged (raw mode).
class LabPty
{
public:
    // While the host does not read, a device retries writing into a full
    // pty this often.
    static constexpr qint64 kFullRetryMicros = 2000;

    LabPty() = default;
    ~LabPty() { close(); }
    LabPty(const LabPty &) = delete;
    LabPty &operator=(const LabPty &) = delete;

    // False with a message in *error (if given).
    bool open(QString *error);
    void close();
    bool isOpen() const { return m_master >= 0; }

    int master() const { return m_master; }
    // The lab's own descriptor of the slave end.
    int slave() const { return m_slave; }
    // The slave's path, e.g. "/dev/pts/7".
    QString path() const { return m_path; }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
