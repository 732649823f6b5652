#pragma once

#include "devicelab.h"
#include "rs485busmodel.h"

#include <QList>
#include <QString>

class Rs485AdapterDevice;

// The device lab with a USB RS-485 adapter plugged in and a bus of UART
// bootloaders behind it, one at each of the given addresses; the fan
// emulator is there too, as in every lab. Same rules as DeviceLab: one per
// process, created before the code under test lists ports.
class Rs485BusLab
{
public:
    // modemControl: see LabTtyNode::setModemControlEmulated(); a lab that
    // times the line turns it off.
    explicit Rs485BusLab(const QList<quint8> &addresses, bool modemControl = true);
    ~Rs485BusLab();
    Rs485BusLab(const Rs485BusLab &) = delete;
    Rs485BusLab &operator=(const Rs485BusLab &) = delete;

    bool isValid() const { return m_error.isEmpty() && m_lab.isValid(); }
    QString errorString() const { return m_error.isEmpty() ? m_lab.errorString() : m_error; }

    DeviceLab &lab() { return m_lab; }
    Rs485BusModel &bus() { return m_bus; }
    // The first bootloader at the address (which the constructor was given).
    UartBootloaderModel &bootloader(quint8 address) { return *m_bus.bootloader(address); }
    // "ttyUSB<n>"
    QString portName() const;

    // The adapter leaves the computer: an open port hangs up.
    void unplugAdapter();
    bool plugAdapter();

private:
    // The bus outlives the lab, which serves it through the adapter.
    Rs485BusModel m_bus;
    DeviceLab m_lab;
    Rs485AdapterDevice *m_adapter = nullptr;
    QString m_error;
};
