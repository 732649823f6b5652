/*
 * Repeats attempts to open a fan's port and get its identification until one succeeds or the time
 * limit has passed. look() opens the link and then leaves the outcome to the link's signals;
 * failures go through attemptFailed(), which closes the link and either ends the wait or arms the
 * timer for the next look(). m_waiting marks a wait in progress, and signals arriving outside one
 * are dropped.
 */
#include "fanidentifywait.h"

#include "serialportcatalog.h"

FanIdentifyWait::FanIdentifyWait(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(kIntervalMs);
    // Single shot, because an attempt can outlast the interval: the next one is scheduled after
    // the last has failed.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FanIdentifyWait::look);
    connect(&m_link, &FanLink::identified, this,
            [this](const FanProtocol::Identification &identification) {
                if (!m_waiting)
                    return;
                m_waiting = false;
                emit identified(identification);
            });
    connect(&m_link, &FanLink::notResponding, this,
            [this] { attemptFailed(tr("%1 does not answer").arg(m_portName)); });
    connect(&m_link, &FanLink::disconnected, this,
            [this] { attemptFailed(tr("%1 was disconnected").arg(m_portName)); });
}

void FanIdentifyWait::start(const QString &serial, const QString &portName, int timeoutMs)
{
    m_serial = serial;
    m_portName = portName;
    m_timeoutMs = timeoutMs;
    m_lastError.clear();
    m_waiting = true;
    m_clock.start();
    look();
}

void FanIdentifyWait::cancel()
{
    m_waiting = false;
    m_timer.stop();
    m_link.close();
}

QString FanIdentifyWait::currentPort() const
{
    if (m_serial.isEmpty())
        return m_portName;
    // The list is read anew for each attempt, since a board that restarts may come back under
    // another port name.
    for (const SerialPortEntry &entry : SerialPortCatalog::list()) {
        if (entry.serialNumber == m_serial)
            return entry.portName;
    }
    return QString();
}

void FanIdentifyWait::look()
{
    if (!m_waiting)
        return;
    const QString port = currentPort();
    if (!port.isEmpty()) {
        m_portName = port;
        QString error;
        if (m_link.open(port, &error))
            return; // identified() or a lost link follows
        m_lastError = error;
    }
    // With no port present this passes on the previous reason, which is empty if no attempt has
    // got as far as a port.
    attemptFailed(m_lastError);
}

void FanIdentifyWait::attemptFailed(const QString &error)
{
    if (!m_waiting)
        return;
    m_lastError = error;
    m_link.close();
    // The limit is checked when an attempt fails, so one already under way is not cut short and
    // the wait can run somewhat over.
    if (m_clock.elapsed() >= m_timeoutMs) {
        m_waiting = false;
        emit timedOut(m_lastError);
        return;
    }
    m_timer.start();
}
