#include "rs485line.h"

#include "serialportsettings.h"
#include "rs485options.h"
#include "uartcommunicator.h"

#include <QSettings>

bool Rs485Line::read(const QCommandLineParser &parser, QString *error)
{
    QVariantHash given;
    if (!Rs485Options::readOptions(parser, &given, error))
        return false;
    const QString group = Rs485Options::kSettingsGroup;
    const QSettings settings;
    m_parameters.clear();
    for (const QString &key :
         {SerialPortSettings::baudKey(group), SerialPortSettings::dataBitsKey(group),
          SerialPortSettings::parityKey(group), SerialPortSettings::flowControlKey(group),
          SerialPortSettings::stopBitsKey(group)}) {
        if (settings.contains(key))
            m_parameters.insert(key, settings.value(key));
    }
    for (auto it = given.constBegin(); it != given.constEnd(); ++it)
        m_parameters.insert(it.key(), it.value());
    m_address = given.value(Rs485Options::addressKey(), -1).toInt();
    bool ok = false;
    m_baud = m_parameters.value(SerialPortSettings::baudKey(group)).toUInt(&ok);
    if (!ok || m_baud == 0)
        m_baud = UARTCommunicator::kDefaultBaud;
    // An empty set would send the port to the store, which writes its
    // defaults there when it has none.
    m_parameters.insert(SerialPortSettings::baudKey(group), m_baud);
    // The address belongs to the bus, not to the line.
    m_parameters.remove(Rs485Options::addressKey());
    return true;
}
