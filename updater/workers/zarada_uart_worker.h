#pragma once

#include "serialportsettings.h"
#include "zarada_worker.h"

#include "uartmessage.h"

#include <QList>

class UARTCommunicator;

// The worker for bootloaders on a serial line, usually an RS-485 bus with
// one-byte device addresses: every request is one frame to the target
// address, every reply one frame back. It finds the device at a given
// address or by a broadcast scan, reads its status and description, erases
// and writes the image in 248-byte blocks (the first block last, so that an
// interrupted flash never leaves a valid start), erases the configuration
// storage and restarts the device.
class zarada_uart_worker : public zarada_worker
{
    Q_OBJECT

public:
    static constexpr quint32 kDefaultBaud = 115200;

    explicit zarada_uart_worker(QObject *parent = nullptr);

public slots:
    // Keys "port" (string), "baudrate" (unsigned, default 115200),
    // "address" (int; negative or 255 and above scans the bus) and "line"
    // (the port's line parameters as a hash keyed like the "RS485" settings;
    // absent: the stored settings).
    void setup(QVariantMap params) override;
    void getstatus() override;
    void getinfo() override;
    void flash(QString source) override;
    // Restart kind k goes out as 01 k, kind 0 as 01 alone.
    void reboot(int kind) override;
    void eeprom_erase() override;

public:
    bool readStatus(DFUStatus &status) override;
    // Announces the device that setup found as "0x<address>:<identity>".
    bool acceptDevice(const QString &text) override;

    // The listed name of the port that port names: itself, or for a path
    // the port at that location (a path no listed port has stays as it is).
    static QString listedPortName(const QString &port);
    // The device node of a listed port ("/dev/ttyUSB0"); empty when no port
    // of that name is listed.
    static QString systemLocation(const QString &portName);
    // The line parameters given with a setup, or else the stored ones.
    static SerialPortSettings lineParameters(const QVariantHash &given);

private:
    enum class BlockResult
    {
        Written,
        Failed,  // the command has ended
        Stopped, // the bootloader reported an error code
    };

    // Sends a request and tells whether a reply is queued.
    bool exchange(const QByteArray &request);
    // Waits while another exchange runs; false when it never ends.
    bool waitForExchange();
    // The storage erase request and its wait, reported under command; needs
    // a link.
    bool eraseStorage(int command, const QByteArray &request);
    // Flush, close, empty and forget the link.
    void dropLink();
    // The probe of setup: the identify replies kept, in order; a scan when
    // the address is not one of a single device.
    QList<UARTMessage> probe(int address);
    bool setWriteAddress(DFUStatus &status, quint32 address);
    // Sends the block for offset and polls every 50 ms until it is
    // programmed, for at most the block limit.
    BlockResult writeBlock(const QByteArray &block, quint32 offset, DFUStatus &status);
    void stopFlashing(const DFUStatus &status, qint64 written, qint64 imageSize);

    // Reply limits from the bit rate, in milliseconds.
    int exchangeWaitMs() const;
    int identifyWaitMs() const;

    UARTCommunicator *m_link = nullptr;
    bool m_exchanging = false;
    quint32 m_baud = kDefaultBaud;
};
