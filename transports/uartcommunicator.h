#pragma once

#include "serialportsettings.h"
#include "uartframereceiver.h"
#include "uartmessage.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>

// Addressed frames over a serial line, usually an RS-485 bus where every
// device answers to a one-byte address. Frames go out in one write each;
// incoming bytes are cut into frames and the good ones queue up in arrival
// order, announced one readyRead() each. waitMessageReady() lets sequential
// protocol code wait for a reply while the thread's events keep running.
//
// Lives in the thread that created it (the updater's worker thread): every
// call and every port signal happens there.
//
// The line parameters come with open(), as plain values: where they are kept
// (the "RS485" settings group) is its users' business.
class UARTCommunicator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int baud READ baud WRITE setBaud)
    Q_PROPERTY(quint8 target READ target WRITE setTarget)
    Q_PROPERTY(QString portName READ portName)

public:
    static constexpr int kDefaultBaud = 115200;

    explicit UARTCommunicator(QObject *parent = nullptr);
    ~UARTCommunicator() override;

    int baud() const { return m_baud; }
    // Stored, and applied to both directions at once while the port is open.
    void setBaud(int baud);
    quint8 target() const { return m_target; }
    void setTarget(quint8 target) { m_target = target; }
    // Empty while closed; otherwise the port's name, a colon and the target
    // in decimal ("ttyUSB0:5").
    QString portName() const;

signals:
    // Once for each frame just appended to the queue.
    void readyRead();
    // Whenever the port is about to close, and once more after a fatal port
    // error closed it.
    void disconnected();

public slots:
    // Writes the line synchronisation pattern as it is, without framing.
    bool sendPattern();
    bool sendto(quint8 addr, const QByteArray &msg);
    bool sendto(const UARTMessage &msg);
    // To target.
    bool send(const QByteArray &msg);
    // Runs the receive routine now if the port is open.
    void readAll();

private slots:
    void hnd_readyRead();
    void hnd_error(QSerialPort::SerialPortError error);

public slots:
    bool isOpen() const;
    // Empties the receive buffer and opens the port with the line
    // parameters (115200 8N1 unless given). Queued messages stay queued.
    bool open(const QString &port, const SerialPortSettings &line = SerialPortSettings());
    // Why the last open failed (NoError when no listed port had the name).
    QSerialPort::SerialPortError portError() const;
    // Flushes and closes the port and empties the receive buffer; queued
    // messages stay queued.
    void close();
    // Discards every queued message.
    void drop();
    // Discards what the open port has buffered; the receive buffer and the
    // queue are left alone.
    void clear();
    bool pending() const;
    int queue() const;
    // The oldest queued message, or the "no message" value.
    UARTMessage get();
    // Waits for the next frame (one queued before the call does not count),
    // at most ms + 500 milliseconds; a negative ms waits without a limit, 0
    // does not wait at all. True when a message is queued afterwards, or
    // bytes still wait unread in the open port.
    bool waitMessageReady(int ms);
    bool waitMessageReady();

private:
    bool write(const QByteArray &bytes);

    QSerialPort *m_port = nullptr;
    UARTFrameReceiver m_receiver;
    QList<UARTMessage> m_queue;
    int m_baud = kDefaultBaud;
    quint8 m_target = 0;
    bool m_closingOnError = false;
};
