/*
 * Reads the five line parameters of a serial port from a settings store or a hash, checks them,
 * and opens ports with them. Both sources go through readValues, which differs between them only
 * in how a key is looked up and in what happens to a corrected value. The openSerialPort overloads
 * first resolve the port name, then read the parameters, set them on the port and open it last.
 * Because the store form can write defaults and corrections, an unknown port name returns before
 * the store is touched.
 */
#include "serialportsettings.h"

#include "serialportcatalog.h"

#include <QSerialPortInfo>

namespace {
// The first available port with exactly this name (case-sensitive).
bool findPort(const QString &portName, QSerialPortInfo *found)
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        if (info.portName() == portName) {
            *found = info;
            return true;
        }
    }
    return false;
}

// The five values, each looked up by its key through lookup (an invalid variant
// when the key is missing). A missing value takes its default; a present one
// that is not a number or fails its check takes its default too and is handed
// to replaced, so that the store form can write the correction back.
template <typename Lookup, typename Replaced>
SerialPortSettings readValues(const QString &group, const Lookup &lookup, const Replaced &replaced)
{
    using S = SerialPortSettings;
    // A missing key returns before replaced is called, so the store gains no entry for it. A
    // parity stored as 1 or as "abc" becomes 0 and is reported to replaced, while 3 (odd) passes
    // unchanged.
    const auto checked = [&](const QString &key, int defaultValue, bool (*isValid)(int)) {
        const QVariant value = lookup(key);
        if (!value.isValid())
            return defaultValue;
        bool ok = false;
        const int v = value.toInt(&ok);
        if (ok && isValid(v))
            return v;
        replaced(key, defaultValue);
        return defaultValue;
    };

    S s;
    // The line speed is not range-checked: the driver decides.
    bool ok = false;
    // The conversion also fails on an invalid variant, so a missing rate and one that is not a
    // number both end as 115200. Any number that fits, even 0, is kept.
    const quint32 baud = lookup(S::baudKey(group)).toUInt(&ok);
    s.baud = ok ? baud : S::kDefaultBaud;
    s.dataBits = checked(S::dataBitsKey(group), S::kDefaultDataBits, S::isValidDataBits);
    s.parity = checked(S::parityKey(group), S::kDefaultParity, S::isValidParity);
    s.flowControl =
        checked(S::flowControlKey(group), S::kDefaultFlowControl, S::isValidFlowControl);
    s.stopBits = checked(S::stopBitsKey(group), S::kDefaultStopBits, S::isValidStopBits);
    return s;
}
} // namespace

bool SerialPortSettings::isValidDataBits(int value)
{
    // The enum values are the bit counts themselves, so 5 to 8 pass and 4 or 9 fail.
    return value >= QSerialPort::Data5 && value <= QSerialPort::Data8;
}

bool SerialPortSettings::isValidParity(int value)
{
    // Qt's parity numbers are 0, 2, 3, 4 and 5. A plain range check would let 1 through, which is
    // no parity value, so each one is named.
    switch (value) {
    case QSerialPort::NoParity:
    case QSerialPort::EvenParity:
    case QSerialPort::OddParity:
    case QSerialPort::SpaceParity:
    case QSerialPort::MarkParity:
        return true;
    default:
        return false;
    }
}

bool SerialPortSettings::isValidFlowControl(int value)
{
    return value >= QSerialPort::NoFlowControl && value <= QSerialPort::SoftwareControl;
}

bool SerialPortSettings::isValidStopBits(int value)
{
    // One and a half stop bits is number 3, above two stop bits at 2, so it is the upper bound.
    return value >= QSerialPort::OneStop && value <= QSerialPort::OneAndHalfStop;
}

SerialPortSettings SerialPortSettings::fromHash(const QVariantHash &params, const QString &group)
{
    // For an absent key value() gives an invalid QVariant, which readValues takes as missing.
    // Corrections are dropped, since the hash is the caller's and const.
    return readValues(
        group, [&params](const QString &key) { return params.value(key); },
        [](const QString &, int) {});
}

SerialPortSettings SerialPortSettings::fromStore(QSettings &settings, const QString &group)
{
    return readValues(
        group, [&settings](const QString &key) { return settings.value(key); },
        [&settings](const QString &key, int defaultValue) {
            settings.setValue(key, defaultValue);
        });
}

void SerialPortSettings::applyTo(QSerialPort &port) const
{
    // The members are public and cast unchecked; values from fromHash or fromStore have passed the
    // checks, others must be valid already.
    port.setBaudRate(qint32(baud), QSerialPort::Input);
    port.setBaudRate(qint32(baud), QSerialPort::Output);
    port.setDataBits(QSerialPort::DataBits(dataBits));
    port.setParity(QSerialPort::Parity(parity));
    port.setFlowControl(QSerialPort::FlowControl(flowControl));
    port.setStopBits(QSerialPort::StopBits(stopBits));
}

QStringList listSerialPorts()
{
    QStringList names;
    const QList<SerialPortEntry> ports = SerialPortCatalog::list();
    for (const SerialPortEntry &entry : ports)
        names.append(entry.portName);
    return names;
}

bool isFatalPortError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::WriteError:
    case QSerialPort::ReadError:
    case QSerialPort::ResourceError:
    case QSerialPort::TimeoutError:
    case QSerialPort::NotOpenError:
        return true;
    default:
        return false;
    }
}

void writeDefaultPortSettings(QSettings &settings, const QString &group)
{
    // Overwrites whatever the group already holds under these keys.
    settings.setValue(SerialPortSettings::baudKey(group), SerialPortSettings::kDefaultBaud);
    settings.setValue(SerialPortSettings::parityKey(group), SerialPortSettings::kDefaultParity);
    settings.setValue(SerialPortSettings::dataBitsKey(group), SerialPortSettings::kDefaultDataBits);
    settings.setValue(SerialPortSettings::flowControlKey(group),
                      SerialPortSettings::kDefaultFlowControl);
    settings.setValue(SerialPortSettings::stopBitsKey(group), SerialPortSettings::kDefaultStopBits);
}

bool openSerialPort(const QString &portName, QSettings &settings, const QString &group,
                    QSerialPort &port)
{
    QSerialPortInfo info;
    if (!findPort(portName, &info))
        return false;
    // A missing or empty rate marks the group as not set up, and then all five keys are written. A
    // group that holds only "/Parity" = 2 therefore ends up with parity 0.
    if (settings.value(SerialPortSettings::baudKey(group), QString()).toString().isEmpty())
        writeDefaultPortSettings(settings, group);
    port.setPort(info);
    // Must follow the step that fills in defaults, so that it reads them. This read may itself
    // write to the store, when a value fails its check.
    SerialPortSettings::fromStore(settings, group).applyTo(port);
    return port.open(QIODevice::ReadWrite);
}

bool openSerialPort(const QString &portName, const QVariantHash &params, const QString &group,
                    QSerialPort &port)
{
    QSerialPortInfo info;
    if (!findPort(portName, &info))
        return false;
    port.setPort(info);
    // Nothing is remembered between calls: a wrong value in the hash is defaulted anew on each
    // open.
    SerialPortSettings::fromHash(params, group).applyTo(port);
    return port.open(QIODevice::ReadWrite);
}
