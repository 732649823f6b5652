// The serial options of the command line: they preset the "RS485" group of
// the settings store that the link opens its port with.
#include "uartcommunicator.h"

#include "serialportsettings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QSettings>

namespace {
const char kBaudOption[] = "baud";
const char kParityOption[] = "parity";
const char kStopOption[] = "stop";
const char kAddressOption[] = "address";
// A frame has one byte for the address, so 255 passes and 256 is refused.
constexpr uint kMaxAddress = 255;
} // namespace

// The default values given here show up in the help and in value(), but isSet() stays false for
// them. applyOptions() therefore does not store them, and a run without options keeps the saved
// settings.
void UARTCommunicator::addOptions(QCommandLineParser &parser)
{
    parser.addOption(
        QCommandLineOption(QStringList{QStringLiteral("b"), QLatin1String(kBaudOption)},
                           QStringLiteral("Baud <rate> (default: 115200)."), QStringLiteral("baud"),
                           QStringLiteral("115200")));
    parser.addOption(
        QCommandLineOption(QStringList{QStringLiteral("p"), QLatin1String(kParityOption)},
                           QStringLiteral("Parity (none,odd,even; default: none)"),
                           QStringLiteral("parity"), QStringLiteral("none")));
    parser.addOption(
        QCommandLineOption(QStringList{QStringLiteral("s"), QLatin1String(kStopOption)},
                           QStringLiteral("Stop bits (1,1.5,2; default: 1)"),
                           QStringLiteral("stops"), QStringLiteral("1")));
    parser.addOption(
        QCommandLineOption(QStringList{QStringLiteral("a"), QLatin1String(kAddressOption)},
                           QStringLiteral("Pre-select the device address (default: ask)."),
                           QStringLiteral("address")));
}

bool UARTCommunicator::optionsSet(const QCommandLineParser &parser)
{
    return parser.isSet(QLatin1String(kBaudOption)) ||
           parser.isSet(QLatin1String(kAddressOption)) ||
           parser.isSet(QLatin1String(kStopOption)) || parser.isSet(QLatin1String(kParityOption));
}

// Takes the options in the order address, parity, baud, stop bits and ends at the first invalid
// one. Each value is stored right after its own check: with address 5 and baud abc, the address is
// already stored when the call returns false.
bool UARTCommunicator::applyOptions(const QCommandLineParser &parser, QString *error)
{
    // Uses the organization and application names set on QCoreApplication, so these must be set
    // before the call.
    QSettings settings;
    // Returns false itself so that a check can report and leave in one statement; error may be
    // null.
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };

    if (parser.isSet(QLatin1String(kAddressOption))) {
        const QString value = parser.value(QLatin1String(kAddressOption));
        bool ok = false;
        // Only a lower-case 0x selects hexadecimal: 0x1F gives 31, while 1F and 0X1F are parsed as
        // decimal and refused. A leading zero does not mean octal, so 010 is 10.
        const uint address = value.startsWith(QLatin1String("0x")) ? value.mid(2).toUInt(&ok, 16)
                                                                   : value.toUInt(&ok, 10);
        if (!ok || address > kMaxAddress)
            return fail(tr("Invalid address %1").arg(value));
        settings.setValue(addressKey(), address);
    }

    if (parser.isSet(QLatin1String(kParityOption))) {
        const QString value = parser.value(QLatin1String(kParityOption)).toLower();
        int parity = 0;
        if (value == QLatin1String("odd"))
            parity = QSerialPort::OddParity;
        else if (value == QLatin1String("even"))
            parity = QSerialPort::EvenParity;
        else if (value == QLatin1String("none"))
            parity = QSerialPort::NoParity;
        else
            return fail(tr("Invalid parity value %1").arg(value));
        // Stored as the enum's number, not the word: none is 0, even is 2, odd is 3.
        settings.setValue(SerialPortSettings::parityKey(kSettingsGroup), parity);
    }

    if (parser.isSet(QLatin1String(kBaudOption))) {
        const QString value = parser.value(QLatin1String(kBaudOption));
        bool ok = false;
        const uint baud = value.toUInt(&ok, 10);
        if (!ok)
            return fail(tr("Invalid baudrate %1").arg(value));
        settings.setValue(SerialPortSettings::baudKey(kSettingsGroup), baud);
    }

    if (parser.isSet(QLatin1String(kStopOption))) {
        const QString value = parser.value(QLatin1String(kStopOption));
        int stopBits = 0;
        // Compared as text, so 2.0 is refused. The stored number is the enum's, which for 1.5 is
        // 3.
        if (value == QLatin1String("1"))
            stopBits = QSerialPort::OneStop;
        else if (value == QLatin1String("1.5"))
            stopBits = QSerialPort::OneAndHalfStop;
        else if (value == QLatin1String("2"))
            stopBits = QSerialPort::TwoStop;
        else
            return fail(tr("Invalid stop bits value %1").arg(value));
        settings.setValue(SerialPortSettings::stopBitsKey(kSettingsGroup), stopBits);
    }
    // Also reached when none of the options was given; nothing has been stored then.
    return true;
}
