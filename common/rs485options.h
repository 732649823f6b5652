#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVariantHash>

class QCommandLineParser;

// The RS-485 updater's stored choice, the "RS485" settings group (the line
// parameters of SerialPortSettings and the device address), and the four
// serial options of the command line that preset it. Qt Core only: the
// program and the command-line tool share it; the link itself only takes the
// values.
class Rs485Options
{
    Q_DECLARE_TR_FUNCTIONS(Rs485Options)

public:
    // The settings group that holds the line parameters and the address.
    static const QString kSettingsGroup;
    // The device address inside that group ("RS485/Address").
    static QString addressKey();

    // The four serial options: baud, parity, stop bits, device address.
    static void addOptions(QCommandLineParser &parser);
    // Whether any of the four was given.
    static bool optionsSet(const QCommandLineParser &parser);
    // Checks the given options in the order address, parity, baud (50 to
    // 12000000), stop bits, and stores them under "RS485" in the application's
    // settings when all are valid. At the first invalid value: false with a
    // translated message in *error, and nothing stored.
    static bool applyOptions(const QCommandLineParser &parser, QString *error);
    // Reads the given options into *values, keyed as in the settings store
    // ("RS485/Address", "RS485/Baud", ...), without storing them; stops at the
    // first invalid value as applyOptions does, keeping what came before.
    static bool readOptions(const QCommandLineParser &parser, QVariantHash *values, QString *error);
};
