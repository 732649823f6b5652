#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantHash>

class UARTCommunicator;

// Who is on an RS-485 bus: one broadcast identify, and every UART bootloader
// answers in the slot of its own address (256 slots, t = 5000000 / baud ms
// each, 11 s at 115200 bit/s). Unlike the worker's scan, which takes the
// first device that answers, it keeps them all, counts the replies that are
// no identity, and tells the slot it listens to as it goes, so a front end
// can refuse a bus of several devices and show the long wait. Runs in the
// thread that created it, on that thread's event loop.
class UartBusScan : public QObject
{
    Q_OBJECT

public:
    struct Device
    {
        int address = 0;
        QString identity;
    };

    static constexpr int kLastAddress = 254;
    // The addresses a device may have: 0 to kLastAddress.
    static constexpr int kAddresses = kLastAddress + 1;
    static constexpr int kTickMs = 100;

    explicit UartBusScan(QObject *parent = nullptr);
    ~UartBusScan() override;

    // Opens port (a listed name or a path) with the line parameters (keyed
    // as the "RS485" settings; empty: the stored ones) and sends the
    // broadcast; false with the reason when the port does not open.
    bool start(const QString &port, quint32 baud, const QVariantHash &line, QString *error);
    // Ends the scan now, without finished().
    void cancel();
    bool isRunning() const { return m_link != nullptr; }

    // What the scan found, by address, each address once.
    QList<Device> devices() const { return m_devices; }
    // Replies to the broadcast that were no device's identity (wrong length).
    int malformedReplies() const { return m_malformed; }

signals:
    // The address whose slot the scan listens to now (0 to kLastAddress).
    void listening(int address);
    void finished();

private:
    void collect();
    void tick();
    void closeLink();

    UARTCommunicator *m_link = nullptr;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    int m_slotMs = 0;
    qint64 m_windowMs = 0;
    QList<Device> m_devices;
    int m_malformed = 0;
};
