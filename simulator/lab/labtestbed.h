#pragma once

#include <QByteArray>
#include <QString>

typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;

// The umockdev sandbox that replaces /sys and /dev for every process started
// under the umockdev preload with UMOCKDEV_DIR pointing at rootDir(). Creating
// it sets UMOCKDEV_DIR in this process's environment, so one lab per process.
// Not thread-safe: the lab serialises all calls.
class LabTestbed
{
public:
    LabTestbed();
    ~LabTestbed();
    LabTestbed(const LabTestbed &) = delete;
    LabTestbed &operator=(const LabTestbed &) = delete;

    QString rootDir() const { return m_rootDir; }

    // Devices in umockdev-record's text form; each sends an "add" uevent.
    bool addDevices(const QByteArray &record, QString *error);
    // Removes one device (sysfs path below /sys) after a "remove" uevent; the
    // children must have been removed first.
    void removeDevice(const QString &sysPath);
    // Whether a device (sysfs path below /sys) is there.
    bool hasDevice(const QString &sysPath) const;

    // Makes /dev/<node> an existing pty slave, tied to the device number
    // "major:minor" so that the preload maps the open descriptor back to it.
    bool linkDeviceNode(const QString &node, const QString &ptyPath, const QString &majorMinor);
    void unlinkDeviceNode(const QString &node, const QString &ptyPath);

    bool attachIoctl(const QString &devNode, UMockdevIoctlBase *handler, QString *error);
    void detachIoctl(const QString &devNode);

private:
    QString nodePath(const QString &node) const;
    QString ptyMapPath(const QString &ptyPath) const;

    UMockdevTestbed *m_bed = nullptr;
    QString m_rootDir;
};
