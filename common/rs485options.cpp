/*
 * Defines the four serial options and turns the ones given on a command line into entries for the
 * settings store. readOptions does the checking through SerialOptionValues and fills a hash under
 * the keys the store uses; applyOptions hands it an empty hash and writes to the store only after
 * it succeeds. An option that was left out yields no entry, so whatever the store holds for it
 * stays as it was.
 */
#include "rs485options.h"

#include "serialoptionvalues.h"
#include "serialportsettings.h"
#include "settingskeys.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QSettings>

namespace {
const char kBaudOption[] = "baud";
const char kParityOption[] = "parity";
const char kStopOption[] = "stop";
const char kAddressOption[] = "address";
} // namespace

// Built during static initialisation, so a static initialiser in another source file must not
// count on it being ready.
const QString Rs485Options::kSettingsGroup = QLatin1String(SettingsKeys::kRs485Group);

QString Rs485Options::addressKey()
{
    return kSettingsGroup + QLatin1Char('/') + QLatin1String(SettingsKeys::kRs485Address);
}

void Rs485Options::addOptions(QCommandLineParser &parser)
{
    // QCommandLineParser returns a default given here from value(), but isSet() stays false for
    // it, so readOptions never stores one.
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

bool Rs485Options::optionsSet(const QCommandLineParser &parser)
{
    return parser.isSet(QLatin1String(kBaudOption)) ||
           parser.isSet(QLatin1String(kAddressOption)) ||
           parser.isSet(QLatin1String(kStopOption)) || parser.isSet(QLatin1String(kParityOption));
}

bool Rs485Options::readOptions(const QCommandLineParser &parser, QVariantHash *values,
                               QString *error)
{
    // A null error is allowed: the message is dropped and the caller sees only false.
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const auto given = [&parser](const char *name) { return parser.isSet(QLatin1String(name)); };
    const auto valueOf = [&parser](const char *name) { return parser.value(QLatin1String(name)); };

    // Every value is checked before any is handed out: a refused command line
    // yields nothing, so no later start can work on a device address (or at a
    // rate) that belonged to a command line that failed.
    int address = 0;
    // The isSet() test comes first, so an absent option is not parsed and cannot fail; its
    // variable keeps the 0 that is not inserted below.
    if (given(kAddressOption) &&
        !SerialOptionValues::parseAddress(valueOf(kAddressOption), &address))
        return fail(tr("Invalid address %1").arg(valueOf(kAddressOption)));
    int parity = 0;
    if (given(kParityOption) && !SerialOptionValues::parseParity(valueOf(kParityOption), &parity))
        return fail(tr("Invalid parity value %1").arg(valueOf(kParityOption).toLower()));
    quint32 baud = 0;
    if (given(kBaudOption) && !SerialOptionValues::parseBaud(valueOf(kBaudOption), &baud))
        return fail(tr("Invalid baudrate %1").arg(valueOf(kBaudOption)));
    int stopBits = 0;
    if (given(kStopOption) && !SerialOptionValues::parseStopBits(valueOf(kStopOption), &stopBits))
        return fail(tr("Invalid stop bits value %1").arg(valueOf(kStopOption)));

    // isSet() is asked again because 0 is a valid address and also means no parity, so the number
    // cannot show whether the option was given. With "-a 0x10 -p odd" the hash gets 16 under
    // "RS485/Address" and 3 under "RS485/Parity", and nothing else.
    if (given(kAddressOption))
        values->insert(addressKey(), address);
    if (given(kParityOption))
        values->insert(SerialPortSettings::parityKey(kSettingsGroup), parity);
    if (given(kBaudOption))
        values->insert(SerialPortSettings::baudKey(kSettingsGroup), baud);
    if (given(kStopOption))
        values->insert(SerialPortSettings::stopBitsKey(kSettingsGroup), stopBits);
    return true;
}

bool Rs485Options::applyOptions(const QCommandLineParser &parser, QString *error)
{
    QVariantHash values;
    if (!readOptions(parser, &values, error))
        return false;
    // This constructor takes the organisation and application names from QCoreApplication, so
    // setCoreApplicationIdentity() has to run before this point.
    QSettings settings;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        settings.setValue(it.key(), it.value());
    return true;
}
