#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QSerialPortInfo;

// One serial port as the system lists it, with what its USB side tells.
struct SerialPortEntry
{
    QString portName;       // "ttyACM0", "COM3": what the user picks and the store keeps
    QString systemLocation; // "/dev/ttyACM0", "\\.\COM3"
    QString description;
    QString manufacturer;
    QString serialNumber;
    quint16 vendorId = 0;
    quint16 productId = 0;
    bool hasIds = false;    // vendorId and productId are known
    bool isVorlan2 = false; // the USB ids of the Vorlan2 fan emulator
};

// The serial ports a user may choose from, and which of them to offer first.
class SerialPortCatalog
{
public:
    // In the system's order. "COM1" is left out: on PCs it is the
    // motherboard's legacy port, never the device.
    static QList<SerialPortEntry> list();
    static SerialPortEntry entryFor(const QSerialPortInfo &info);

    // The names of the system's tty devices, without asking each for its
    // details: it changes when a port comes or goes. Listing costs about
    // 20 ms of CPU on a desktop (every virtual console is looked up through
    // udev), this a fraction of a millisecond, so a list kept up to date
    // compares it first. Empty where the system offers no such view: then
    // only list() tells.
    static QByteArray presence();

    // False only when no tty under classDir (/sys/class/tty) can be in
    // list(): each is virtual (no device above it in sysfs) and not one of
    // the virtual kinds Qt lists, or a port of the 8250 driver whose node
    // under devDir (/dev) shows no UART. True when sysfs cannot tell.
    static bool anyMayBeListed(const QByteArray &classDir, const QByteArray &devDir);
    static bool mayBeListed(const QByteArray &classDir, const QByteArray &devDir,
                            const QByteArray &name);

    // The port to preselect: the stored one while it is listed, else the
    // Vorlan2 fan emulator when exactly one is plugged in, else the first
    // entry. Empty only for an empty list.
    static QString preselect(const QList<SerialPortEntry> &entries, const QString &storedPort);
};
