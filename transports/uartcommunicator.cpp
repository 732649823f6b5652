/*
 * Sends and receives addressed frames through one QSerialPort. Each outgoing path ends in write(),
 * which refuses a closed port. Incoming bytes go from the port through hnd_readyRead() into
 * m_receiver, and finished frames go into m_queue, where get() takes them from the front.
 * m_receiver is emptied on open and close, because half a frame belongs to one connection, while
 * m_queue outlives both. waitMessageReady() is woken by the readyRead() signal that
 * hnd_readyRead() emits.
 */
#include "uartcommunicator.h"

#include "serialportio.h"
#include "uartframecodec.h"

#include <QEventLoop>
#include <QTimer>
#include <climits>

namespace {
// The slack every positive wait gets on top of its own limit.
constexpr int kWaitSlackMs = 500;
constexpr int kDefaultWaitMs = 30000;
} // namespace

UARTCommunicator::UARTCommunicator(QObject *parent) : QObject(parent), m_port(new QSerialPort(this))
{
    qRegisterMetaType<UARTMessage>("UARTMessage");
    connect(m_port, &QSerialPort::readyRead, this, &UARTCommunicator::hnd_readyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &UARTCommunicator::hnd_error);
    connect(m_port, &QSerialPort::aboutToClose, this, &UARTCommunicator::disconnected);
}

UARTCommunicator::~UARTCommunicator()
{
    // A link that is going away announces nothing.
    disconnect(m_port, nullptr, this, nullptr);
    if (m_port->isOpen())
        m_port->flush();
    m_port->close();
    m_receiver.clear();
    m_queue.clear();
}

void UARTCommunicator::setBaud(int baud)
{
    m_baud = baud;
    if (m_port->isOpen()) {
        m_port->setBaudRate(baud, QSerialPort::Input);
        m_port->setBaudRate(baud, QSerialPort::Output);
    }
}

QString UARTCommunicator::portName() const
{
    if (!m_port->isOpen())
        return QString();
    return m_port->portName() + QLatin1Char(':') + QString::number(m_target);
}

bool UARTCommunicator::write(const QByteArray &bytes)
{
    if (!m_port->isOpen() || bytes.isEmpty())
        return false;
    if (m_port->write(bytes) != bytes.size())
        return false;
    // The port buffers writes; flush() passes them to the driver without waiting for the event
    // loop. True does not mean the bytes have left the line.
    return m_port->flush();
}

bool UARTCommunicator::sendPattern()
{
    return write(UARTFrameCodec::syncPattern());
}

bool UARTCommunicator::sendto(quint8 addr, const QByteArray &msg)
{
    // An oversized payload encodes to nothing, which write() refuses.
    return write(UARTFrameCodec::encode(addr, msg));
}

bool UARTCommunicator::sendto(const UARTMessage &msg)
{
    return sendto(msg.address, msg.payload);
}

bool UARTCommunicator::send(const QByteArray &msg)
{
    return sendto(m_target, msg);
}

void UARTCommunicator::readAll()
{
    if (m_port->isOpen())
        hnd_readyRead();
}

void UARTCommunicator::hnd_readyRead()
{
    QByteArray bytes;
    for (;;) {
        const QByteArray chunk = m_port->readAll();
        if (chunk.isEmpty())
            break;
        bytes.append(chunk);
    }
    const QVector<UARTMessage> frames = m_receiver.feed(bytes);
    for (const UARTMessage &frame : frames) {
        // The frame is queued before the signal, so a directly connected slot can already take it
        // with get(). Three frames in one read give three signals.
        m_queue.append(frame);
        emit readyRead();
    }
}

void UARTCommunicator::hnd_error(QSerialPort::SerialPortError error)
{
    // Closing a port whose device vanished can report another error from
    // inside close(); that one finds the close already under way.
    if (!isFatalPortError(error) || !m_port->isOpen() || m_closingOnError)
        return;
    m_closingOnError = true;
    // No flush: writing to a dead port would only fail again.
    m_port->close();
    m_receiver.clear();
    m_closingOnError = false;
    // The second disconnected(): close() already caused one through aboutToClose, while isOpen()
    // was still true. Now it is false, so a listener can open the port again.
    emit disconnected();
}

bool UARTCommunicator::isOpen() const
{
    return m_port->isOpen();
}

bool UARTCommunicator::open(const QString &port, const SerialPortSettings &line)
{
    m_receiver.clear();
    return openSerialPort(port, line, *m_port);
}

QSerialPort::SerialPortError UARTCommunicator::portError() const
{
    return m_port->error();
}

void UARTCommunicator::close()
{
    if (m_port->isOpen())
        m_port->flush();
    m_port->close();
    m_receiver.clear();
}

void UARTCommunicator::drop()
{
    m_queue.clear();
}

void UARTCommunicator::clear()
{
    if (!m_port->isOpen())
        return;
    while (!m_port->readAll().isEmpty()) {
    }
}

bool UARTCommunicator::pending() const
{
    return !m_queue.isEmpty();
}

int UARTCommunicator::queue() const
{
    return m_queue.size();
}

UARTMessage UARTCommunicator::get()
{
    // A real frame from address 255 with no payload equals the empty-queue value, so ask pending()
    // first to tell them apart.
    return m_queue.isEmpty() ? UARTMessage() : m_queue.takeFirst();
}

bool UARTCommunicator::waitMessageReady(int ms)
{
    // No event loop runs in this case, so bytes not yet delivered stay unseen.
    if (ms == 0)
        return pending();
    // Other slots run inside this nested loop and may take the new frame, so pending() is asked
    // again afterwards.
    QEventLoop loop;
    connect(this, &UARTCommunicator::readyRead, &loop, &QEventLoop::quit);
    QTimer timer;
    if (ms > 0) {
        timer.setSingleShot(true);
        // The limit is part of the protocol's timing: no coarse slack.
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Computed in 64 bits so that a limit near INT_MAX is capped instead of overflowing; the
        // default 30000 gives 30500.
        timer.start(int(qMin<qint64>(qint64(ms) + kWaitSlackMs, INT_MAX)));
    }
    loop.exec();
    if (ms < 0)
        return true;
    if (pending())
        return true;
    return m_port->isOpen() && m_port->bytesAvailable() > 0;
}

bool UARTCommunicator::waitMessageReady()
{
    return waitMessageReady(kDefaultWaitMs);
}
