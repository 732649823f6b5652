/*
 * Reads the five line parameters from a key-value source and puts defaults in place of missing or
 * unusable values. The readers all end in read(), which knows its source only through two
 * callbacks: one looks up a key, the other is told of each bad value that was replaced. fromHash
 * ignores those reports, fromStore writes them back, and load seeds a group without a baud value
 * before it calls fromStore.
 */
#include "serialportsettings.h"

#include "serialoptionvalues.h"

bool SerialPortSettings::isValidDataBits(int value)
{
    return value >= 5 && value <= 8;
}

bool SerialPortSettings::isValidParity(int value)
{
    // None, even, odd, space, mark: 1 is no parity QSerialPort knows.
    return value == 0 || (value >= 2 && value <= 5);
}

bool SerialPortSettings::isValidFlowControl(int value)
{
    // None, hardware, software.
    return value >= 0 && value <= 2;
}

bool SerialPortSettings::isValidStopBits(int value)
{
    // One, two, one and a half.
    return value >= 1 && value <= 3;
}

SerialPortSettings
SerialPortSettings::read(const QString &group,
                         const std::function<QVariant(const QString &)> &lookup,
                         const std::function<void(const QString &, int)> &replaced)
{
    using S = SerialPortSettings;
    const auto checked = [&](const QString &key, int defaultValue, bool (*isValid)(int)) {
        const QVariant value = lookup(key);
        // A missing key returns here without a report, which is why fromStore does not write it.
        if (!value.isValid())
            return defaultValue;
        bool ok = false;
        const int v = value.toInt(&ok);
        // Both tests are needed: toInt() gives 0 for text it cannot convert, and 0 is a valid
        // parity and flow control. A stored parity of 1 converts but fails isValidParity, so it is
        // reported and becomes 0.
        if (ok && isValid(v))
            return v;
        replaced(key, defaultValue);
        return defaultValue;
    };

    S s;
    // A rate no port offers (0, or beyond the fastest converters) would reach
    // the driver as it is.
    const QVariant baud = lookup(S::baudKey(group));
    // storedBaud gives 0 for a bad rate, and the next test relies on that. A stored "20" is below
    // the minimum, so it becomes 0, then 115200, and is reported; a missing rate gets the default
    // here and skips the report.
    s.baud = baud.isValid() ? SerialOptionValues::storedBaud(baud) : S::kDefaultBaud;
    if (s.baud == 0) {
        s.baud = S::kDefaultBaud;
        replaced(S::baudKey(group), int(S::kDefaultBaud));
    }
    s.dataBits = checked(S::dataBitsKey(group), S::kDefaultDataBits, S::isValidDataBits);
    s.parity = checked(S::parityKey(group), S::kDefaultParity, S::isValidParity);
    s.flowControl =
        checked(S::flowControlKey(group), S::kDefaultFlowControl, S::isValidFlowControl);
    s.stopBits = checked(S::stopBitsKey(group), S::kDefaultStopBits, S::isValidStopBits);
    return s;
}

SerialPortSettings SerialPortSettings::fromHash(const QVariantHash &params, const QString &group)
{
    // QVariantHash::value() gives an invalid QVariant for an absent key, which read() takes as
    // missing.
    return read(
        group, [&params](const QString &key) { return params.value(key); },
        [](const QString &, int) {});
}

SerialPortSettings SerialPortSettings::fromStore(QSettings &settings, const QString &group)
{
    return read(
        group, [&settings](const QString &key) { return settings.value(key); },
        [&settings](const QString &key, int defaultValue) {
            // read() looks up each key once, before this write to it, so a correction cannot
            // affect the rest of the reading.
            settings.setValue(key, defaultValue);
        });
}

SerialPortSettings SerialPortSettings::load(QSettings &settings, const QString &group)
{
    // Only a missing or empty baud triggers the seeding; a bad one such as "abc" is left for
    // fromStore to correct.
    if (settings.value(baudKey(group), QString()).toString().isEmpty())
        writeDefaultPortSettings(settings, group);
    return fromStore(settings, group);
}

void writeDefaultPortSettings(QSettings &settings, const QString &group)
{
    // The baud key must stay among those written, because load() tests it and would otherwise
    // reset the group on every call.
    settings.setValue(SerialPortSettings::baudKey(group), SerialPortSettings::kDefaultBaud);
    settings.setValue(SerialPortSettings::parityKey(group), SerialPortSettings::kDefaultParity);
    settings.setValue(SerialPortSettings::dataBitsKey(group), SerialPortSettings::kDefaultDataBits);
    settings.setValue(SerialPortSettings::flowControlKey(group),
                      SerialPortSettings::kDefaultFlowControl);
    settings.setValue(SerialPortSettings::stopBitsKey(group), SerialPortSettings::kDefaultStopBits);
}
