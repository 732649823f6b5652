#pragma once

#include <QString>

class QCommandLineParser;
class ZARAda;

// The way into the firmware updater for a device on an RS-485 bus (or a
// plain UART): "--rs485-port PORT" goes straight to the updater on that
// serial port, as "--dfu" does for USB, and the serial options preset the
// stored "RS485" line parameters and device address it works with. Without
// "--rs485-port" nothing changes: the updater searches USB.
namespace Rs485Start {
// "rs485-port" and the four serial options, after the start-up's own.
void addOptions(QCommandLineParser &parser);
// Stores what the serial options give, once all of them are valid; false
// with the message of the first invalid value, and nothing stored.
bool applyOptions(const QCommandLineParser &parser, QString *error);
// The port given with "--rs485-port", or empty.
QString port(const QCommandLineParser &parser);
// Points the updater window at the port: transport "rs485", the stored bit
// rate and device address. Without a stored address (or one that is no
// number from 0 to 255) it first shows the window with the "Serial Port
// Config" dialog over it and stores what the user chooses; false when the
// user cancels.
bool prepareWindow(ZARAda &window, const QString &port);
} // namespace Rs485Start
