#pragma once

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

class DeviceLab;
class QCommandLineParser;
class Rs485BusModel;

// vorlan2-sim's RS-485 options: a USB RS-485 adapter in the lab with UART
// bootloaders on the bus behind it.
class Rs485SimOptions
{
    Q_DECLARE_TR_FUNCTIONS(Rs485SimOptions)

public:
    Rs485SimOptions();

    // The paragraph for the help text's description.
    static QString helpText();

    void addTo(QCommandLineParser &parser) const;
    // False with a message in *error when a value is invalid.
    bool read(const QCommandLineParser &parser, QString *error);

    bool wanted() const { return !m_addresses.isEmpty(); }
    // Sets the bus up as asked and plugs the adapter into the lab; the bus
    // must outlive the lab. Returns the adapter's node name ("ttyUSB0"), or
    // an empty string with *error.
    QString plugInto(DeviceLab &lab, Rs485BusModel &bus, bool trace, QString *error) const;

private:
    QCommandLineOption m_busOption;
    QCommandLineOption m_baudOption;
    QCommandLineOption m_boardOption;
    QCommandLineOption m_eraseOption;
    QCommandLineOption m_faultOption;

    QList<quint8> m_addresses;
    int m_baud = 115200;
    quint32 m_board;
    int m_eraseMicrosPerKiB;
    QStringList m_faults;
};
