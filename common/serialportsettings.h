#pragma once

#include <QSettings>
#include <QString>
#include <QVariantHash>

#include <functional>

// The five line parameters of a serial port as plain numbers (the ones
// QSerialPort uses), and how the settings store keeps them: integers under a
// group name, the keys being the group followed by "/Baud", "/Bits",
// "/Parity", "/FlowCtrl" and "/StopBits". Missing values take the defaults
// below, and a value that a port would not accept is replaced by its
// default. Qt Core only: what a store hands back is checked here, where the
// fuzzer reaches it; the transport only applies the values.
struct SerialPortSettings
{
    static constexpr quint32 kDefaultBaud = 115200;
    static constexpr int kDefaultDataBits = 8;    // QSerialPort::Data8
    static constexpr int kDefaultParity = 0;      // QSerialPort::NoParity
    static constexpr int kDefaultFlowControl = 0; // QSerialPort::NoFlowControl
    static constexpr int kDefaultStopBits = 1;    // QSerialPort::OneStop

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

    // The reading both forms below share: lookup gives a key's value (an
    // invalid variant when the key is missing); a value that is present but
    // invalid takes its default and is handed to replaced, key and default.
    static SerialPortSettings read(const QString &group,
                                   const std::function<QVariant(const QString &)> &lookup,
                                   const std::function<void(const QString &, int)> &replaced);

    // Values from a caller's hash; missing or invalid ones are the defaults.
    static SerialPortSettings fromHash(const QVariantHash &params, const QString &group);

    // Values from a settings store; every invalid value is replaced by its
    // default in the store as well, while a missing one is only defaulted.
    static SerialPortSettings fromStore(QSettings &settings, const QString &group);

    // fromStore of a group that is first given the five defaults when it has
    // no "/Baud" value yet.
    static SerialPortSettings load(QSettings &settings, const QString &group);
};

// Stores the five defaults under the group.
void writeDefaultPortSettings(QSettings &settings, const QString &group);
