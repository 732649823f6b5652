#pragma once

#include <QSerialPort>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantHash>

// The five line parameters of a serial port, stored as integers under a group
// name: the keys are the group followed by "/Baud", "/Bits", "/Parity",
// "/FlowCtrl" and "/StopBits". Missing values take the defaults below, and a
// value that QSerialPort would not accept is replaced by its default.
struct SerialPortSettings
{
    static constexpr quint32 kDefaultBaud = 115200;
    static constexpr int kDefaultDataBits = QSerialPort::Data8;
    static constexpr int kDefaultParity = QSerialPort::NoParity;
    static constexpr int kDefaultFlowControl = QSerialPort::NoFlowControl;
    static constexpr int kDefaultStopBits = QSerialPort::OneStop;

    quint32 baud = kDefaultBaud;
    int dataBits = kDefaultDataBits;
    int parity = kDefaultParity;
    int flowControl = kDefaultFlowControl;
    int stopBits = kDefaultStopBits;

    static QString baudKey(const QString &group) { return group + QLatin1String("/Baud"); }
    static QString dataBitsKey(const QString &group) { return group + QLatin1String("/Bits"); }
    static QString parityKey(const QString &group) { return group + QLatin1String("/Parity"); }
    static QString flowControlKey(const QString &group)
    {
        return group + QLatin1String("/FlowCtrl");
    }
    static QString stopBitsKey(const QString &group) { return group + QLatin1String("/StopBits"); }

    static bool isValidDataBits(int value);
    static bool isValidParity(int value);
    static bool isValidFlowControl(int value);
    static bool isValidStopBits(int value);

    // Values from a caller's hash; missing or invalid ones are the defaults.
    static SerialPortSettings fromHash(const QVariantHash &params, const QString &group);

    // Values from a settings store; every invalid value is replaced by its
    // default in the store as well, while a missing one is only defaulted.
    static SerialPortSettings fromStore(QSettings &settings, const QString &group);

    void applyTo(QSerialPort &port) const;
};

// Names of the ports the user may choose from, in the system's order. "COM1"
// is left out (on PCs it is the motherboard's legacy port, never the device),
// but can still be opened by name.
QStringList listSerialPorts();

// Whether a port error leaves the port of no more use (the device is gone, or
// reading, writing or the port itself failed), so that its user closes it;
// parity, framing and the like are passing line conditions.
bool isFatalPortError(QSerialPort::SerialPortError error);

// Stores the five defaults under the group.
void writeDefaultPortSettings(QSettings &settings, const QString &group);

// Configures the port with the parameters of the group and opens it
// read-write. Returns whether the port is open; false without touching the port
// or the store when no available port has exactly this name. A group without a
// "/Baud" value is initialised with the defaults first.
bool openSerialPort(const QString &portName, QSettings &settings, const QString &group,
                    QSerialPort &port);

// The same with parameters from a hash, which is never written; an empty hash
// means 115200 baud, 8 data bits, no parity, no flow control, one stop bit.
bool openSerialPort(const QString &portName, const QVariantHash &params, const QString &group,
                    QSerialPort &port);
