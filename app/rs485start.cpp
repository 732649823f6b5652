/*
 * Connects the command line to the updater window for a serial device. The serial options are
 * written to the settings store first, and prepareWindow reads the bit rate and address back from
 * there. The port is not stored here: it comes from the parser on each call.
 */
#include "rs485start.h"

#include "rs485options.h"
#include "rs485setupdialog.h"
#include "serialoptionvalues.h"
#include "serialportsettings.h"
#include "zarada.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QSettings>

namespace {
const char kPortOption[] = "rs485-port";
} // namespace

void Rs485Start::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
        QLatin1String(kPortOption),
        QStringLiteral("Update the firmware of a device on the RS-485 bus (or UART) at serial "
                       "<port>, with the stored RS-485 settings, which the options below set; asks "
                       "for the device address when none is stored."),
        QStringLiteral("port")));
    Rs485Options::addOptions(parser);
}

bool Rs485Start::applyOptions(const QCommandLineParser &parser, QString *error)
{
    // With none of the serial options set, this returns true at once and leaves the error text
    // untouched.
    return !Rs485Options::optionsSet(parser) || Rs485Options::applyOptions(parser, error);
}

QString Rs485Start::port(const QCommandLineParser &parser)
{
    return parser.value(QLatin1String(kPortOption));
}

namespace {
// The stored device address, or -1 when there is none a device could have.
int storedAddress()
{
    return SerialOptionValues::storedAddress(QSettings().value(Rs485Options::addressKey()));
}
} // namespace

bool Rs485Start::prepareWindow(ZARAda &window, const QString &port)
{
    // Address 0 counts as stored; only a negative result opens the dialog.
    if (storedAddress() < 0) {
        window.show();
        RS485SetupDialog dialog(&window);
        dialog.loadSettings();
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Must come before the address is read again below, since that read goes to the store, not
        // to the dialog.
        dialog.saveSettings();
    }
    const quint32 baud = SerialOptionValues::storedBaud(
        QSettings().value(SerialPortSettings::baudKey(Rs485Options::kSettingsGroup)));
    window.setTransport(QStringLiteral("rs485"));
    window.setMedium(port);
    // The window takes 0 (a rate no port could use) for its default rate.
    window.setBaudrate(baud);
    window.setAddress(storedAddress());
    return true;
}
