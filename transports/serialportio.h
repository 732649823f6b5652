#pragma once

#include "serialportsettings.h"

#include <QSerialPort>
#include <QString>
#include <QStringList>

// Serial ports themselves: the line parameters come as plain values, from
// whoever keeps them (the settings store's form is SerialPortSettings').

// Sets the five parameters on the port, the rate in both directions.
void applySerialPortSettings(const SerialPortSettings &settings, QSerialPort &port);

// Names of the ports the user may choose from, in the system's order. "COM1"
// is left out (on PCs it is the motherboard's legacy port, never the device),
// but can still be opened by name.
QStringList listSerialPorts();

// Whether a port error leaves the port of no more use (the device is gone, or
// reading, writing or the port itself failed), so that its user closes it;
// parity, framing and the like are passing line conditions.
bool isFatalPortError(QSerialPort::SerialPortError error);

// Configures the port with the parameters and opens it read-write. Returns
// whether the port is open; false without touching the port when no
// available port has exactly this name.
bool openSerialPort(const QString &portName, const SerialPortSettings &settings, QSerialPort &port);
