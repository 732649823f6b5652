#include "serialportsettings.h"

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

// An integer parameter, or the default when it is missing or does not pass the
// check. *corrected tells whether a present value had to be replaced.
int checkedInt(const QVariant &value, int defaultValue, bool (*isValid)(int), bool *corrected)
{
    *corrected = false;
    if (!value.isValid())
        return defaultValue;
    bool ok = false;
    const int v = value.toInt(&ok);
    if (ok && isValid(v))
        return v;
    *corrected = true;
    return defaultValue;
}

quint32 baudFrom(const QVariant &value)
{
    bool ok = false;
    const quint32 v = value.toUInt(&ok);
    return ok ? v : SerialPortSettings::kDefaultBaud;
}
} // namespace

bool SerialPortSettings::isValidDataBits(int value)
{
    return value >= QSerialPort::Data5 && value <= QSerialPort::Data8;
}

bool SerialPortSettings::isValidParity(int value)
{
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
    return value >= QSerialPort::OneStop && value <= QSerialPort::OneAndHalfStop;
}

SerialPortSettings SerialPortSettings::fromHash(const QVariantHash &params, const QString &group)
{
    SerialPortSettings s;
    bool corrected = false;
    s.baud = baudFrom(params.value(baudKey(group), kDefaultBaud));
    s.dataBits =
        checkedInt(params.value(dataBitsKey(group)), kDefaultDataBits, isValidDataBits, &corrected);
    s.parity =
        checkedInt(params.value(parityKey(group)), kDefaultParity, isValidParity, &corrected);
    s.flowControl = checkedInt(params.value(flowControlKey(group)), kDefaultFlowControl,
                               isValidFlowControl, &corrected);
    s.stopBits =
        checkedInt(params.value(stopBitsKey(group)), kDefaultStopBits, isValidStopBits, &corrected);
    return s;
}

SerialPortSettings SerialPortSettings::fromStore(QSettings &settings, const QString &group)
{
    SerialPortSettings s;
    s.baud = baudFrom(settings.value(baudKey(group), kDefaultBaud));

    const auto read = [&settings](const QString &key, int defaultValue, bool (*isValid)(int)) {
        bool corrected = false;
        const int v = checkedInt(settings.value(key), defaultValue, isValid, &corrected);
        if (corrected)
            settings.setValue(key, defaultValue);
        return v;
    };
    s.dataBits = read(dataBitsKey(group), kDefaultDataBits, isValidDataBits);
    s.parity = read(parityKey(group), kDefaultParity, isValidParity);
    s.flowControl = read(flowControlKey(group), kDefaultFlowControl, isValidFlowControl);
    s.stopBits = read(stopBitsKey(group), kDefaultStopBits, isValidStopBits);
    return s;
}

void SerialPortSettings::applyTo(QSerialPort &port) const
{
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
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        if (info.portName() != QLatin1String("COM1"))
            names.append(info.portName());
    }
    return names;
}

void writeDefaultPortSettings(QSettings &settings, const QString &group)
{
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
    if (settings.value(SerialPortSettings::baudKey(group), QString()).toString().isEmpty())
        writeDefaultPortSettings(settings, group);
    port.setPort(info);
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
    SerialPortSettings::fromHash(params, group).applyTo(port);
    return port.open(QIODevice::ReadWrite);
}
