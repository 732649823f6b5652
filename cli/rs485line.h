#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVariantHash>

class QCommandLineParser;

// The RS-485 line of a command: the serial options given (--baud, --parity,
// --stop, --address) over the window's stored "RS485" settings, one by one.
// The store is only read: a production line's command never changes what the
// window has stored, and never depends on the store being writable.
class Rs485Line
{
    Q_DECLARE_TR_FUNCTIONS(Rs485Line)

public:
    // Reads and checks the options; false with the reason.
    bool read(const QCommandLineParser &parser, QString *error);

    // The line parameters keyed as the "RS485" settings. Never empty (the
    // bit rate is always there), so the port is opened with them and the
    // store is left alone.
    QVariantHash parameters() const { return m_parameters; }
    quint32 baud() const { return m_baud; }
    // The address given, or -1 (scan the bus).
    int address() const { return m_address; }

private:
    QVariantHash m_parameters;
    quint32 m_baud = 0;
    int m_address = -1;
};
