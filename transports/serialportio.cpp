/*
 * Opens a named serial port with line parameters handed in as plain values, and lists ports and
 * judges their errors. Opening resolves the name through findPort, sets the parameters and opens
 * the port last. The names offered come from SerialPortCatalog while opening asks QSerialPortInfo
 * directly, which is why COM1 is not offered yet can still be opened. The static asserts tie the
 * stored integers to QSerialPort's enum values, since the parameters reach the port by plain
 * casts.
 */
#include "serialportio.h"

#include "serialoptionvalues.h"
#include "serialportcatalog.h"

#include <QSerialPortInfo>

// The stored numbers are QSerialPort's.
static_assert(SerialPortSettings::kDefaultDataBits == QSerialPort::Data8 &&
                  SerialPortSettings::kDefaultParity == QSerialPort::NoParity &&
                  SerialPortSettings::kDefaultFlowControl == QSerialPort::NoFlowControl &&
                  SerialPortSettings::kDefaultStopBits == QSerialPort::OneStop,
              "default numbers");
static_assert(SerialOptionValues::kParityNone == QSerialPort::NoParity &&
                  SerialOptionValues::kParityEven == QSerialPort::EvenParity &&
                  SerialOptionValues::kParityOdd == QSerialPort::OddParity,
              "parity numbers");
static_assert(SerialOptionValues::kStopOne == QSerialPort::OneStop &&
                  SerialOptionValues::kStopTwo == QSerialPort::TwoStop &&
                  SerialOptionValues::kStopOneAndHalf == QSerialPort::OneAndHalfStop,
              "stop bit numbers");
// Range checks such as 5 to 8 data bits hold only while these enumerators keep their numbers.
static_assert(QSerialPort::Data5 == 5 && QSerialPort::Data8 == 8 && QSerialPort::SpaceParity == 4 &&
                  QSerialPort::MarkParity == 5 && QSerialPort::SoftwareControl == 2,
              "the ranges SerialPortSettings checks");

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
} // namespace

void applySerialPortSettings(const SerialPortSettings &settings, QSerialPort &port)
{
    port.setBaudRate(qint32(settings.baud), QSerialPort::Input);
    port.setBaudRate(qint32(settings.baud), QSerialPort::Output);
    // The casts check nothing, so the settings must already hold numbers that SerialPortSettings
    // accepts.
    port.setDataBits(QSerialPort::DataBits(settings.dataBits));
    port.setParity(QSerialPort::Parity(settings.parity));
    port.setFlowControl(QSerialPort::FlowControl(settings.flowControl));
    port.setStopBits(QSerialPort::StopBits(settings.stopBits));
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
    // A refused open such as PermissionError falls to the default branch and gives false, so a
    // failed open shows in openSerialPort's return value, not here.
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

bool openSerialPort(const QString &portName, const SerialPortSettings &settings, QSerialPort &port)
{
    QSerialPortInfo info;
    if (!findPort(portName, &info))
        return false;
    // QSerialPort keeps parameters set on a closed port and puts them into effect as it opens.
    port.setPort(info);
    applySerialPortSettings(settings, port);
    return port.open(QIODevice::ReadWrite);
}
