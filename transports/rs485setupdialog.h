#pragma once

#include <QDialog>
#include <QVariantHash>
#include <memory>

namespace Ui {
class RS485SetupDialog;
}

// "Serial Port Config": the RS-485 device address and line parameters, as the
// "RS485" settings group holds them and UARTCommunicator::open() takes them.
// OK and Cancel only close the dialog; storing is the caller's step
// (saveSettings(), or parameters() handed to the link).
class RS485SetupDialog : public QDialog
{
    Q_OBJECT
    // Whether "Scan All" (every device on the bus) is offered.
    Q_PROPERTY(bool scanning READ scanning WRITE setScanning)

public:
    enum AddressingMode
    {
        Addressing_RS458 = 0,  // addresses 0 to 254, broadcast 255
        Addressing_MODBUS = 1, // addresses 1 to 247, broadcast 0
    };
    Q_ENUM(AddressingMode)

    enum StandardBaudrates
    {
        BAUD_300 = 0,
        BAUD_600,
        BAUD_1200,
        BAUD_2400,
        BAUD_4800,
        BAUD_9600,
        BAUD_14400,
        BAUD_19200,
        BAUD_38400,
        BAUD_57600,
        BAUD_74880,
        BAUD_115200,
        BAUD_128000,
        BAUD_230400,
        BAUD_256000,
        BAUD_460800,
        BAUD_921600 = 16,
        BAUD_LAST = BAUD_921600,
    };
    Q_ENUM(StandardBaudrates)

    // The bit rate a value names; 115200 for anything past BAUD_LAST, the
    // value being taken as an unsigned 16-bit number.
    static quint32 standardBaudrate(int value);

    explicit RS485SetupDialog(QWidget *parent = nullptr);
    ~RS485SetupDialog() override;

    bool scanning() const;
    void setScanning(bool offered);
    AddressingMode addressingMode() const { return m_mode; }
    // Narrows the address range to the mode's (MODBUS: 1 to 247).
    void setAddressingMode(AddressingMode mode);

    // The five "RS485" keys: "RS485/Address", "/Baud", "/Parity", "/StopBits"
    // and "/FlowCtrl" (always 0).
    QVariantHash parameters() const;
    // Shows such a hash; a missing or unreadable value shows its default.
    void setParameters(const QVariantHash &params);
    void loadSettings();
    void saveSettings() const;

private:
    int broadcastAddress() const;

    std::unique_ptr<Ui::RS485SetupDialog> ui;
    AddressingMode m_mode = Addressing_RS458;
};
