/*
 * Builds one reading from the link's signals. S_ReadStatus empties the poll and marks it pending,
 * each reply fills in its part, and S_Idle or an outside call to flush() sends the result through
 * reading(). Any other state discards what has come so far, and a lost link sends a gap through
 * lost() instead.
 */
#include "statuspollcollector.h"

#include <QDateTime>

StatusPollCollector::StatusPollCollector(FanLink *link, QObject *parent) : QObject(parent)
{
    connect(link, &FanLink::stateChanged, this, &StatusPollCollector::onStateChanged);
    // Readings outside a poll (during the identification, say) belong to no poll.
    connect(link, &FanLink::maxSpeedRead, this, [this](quint32 rpm) {
        m_poll.hasMax = m_pending;
        m_poll.maxRpm = rpm;
    });
    connect(link, &FanLink::currentSpeedRead, this, [this](quint32 rpm) {
        m_poll.hasCurrent = m_pending;
        m_poll.currentRpm = rpm;
    });
    connect(link, &FanLink::boardStatusRead, this, [this](const FanProtocol::BoardStatus &status) {
        m_poll.hasBoard = m_pending;
        m_poll.degrees = status.degrees;
        m_poll.millivolts = status.millivolts;
    });
    connect(link, &FanLink::notResponding, this, [this] { onLinkLost(false); });
    connect(link, &FanLink::disconnected, this, [this] { onLinkLost(true); });
}

void StatusPollCollector::onStateChanged(FanLink::State state)
{
    switch (state) {
    case FanLink::S_ReadStatus:
        m_poll = StatusSeries::Poll();
        m_pending = true;
        break;
    case FanLink::S_Idle:
        // The current speed's reply ends a poll.
        flush();
        break;
    default:
        // Overridden by a transfer, or the link closed: nothing more comes.
        m_pending = false;
        break;
    }
}

void StatusPollCollector::flush()
{
    if (!m_pending)
        return;
    // Cleared before the signal goes out, so a second flush() for the same poll, even from a slot
    // of reading(), sends nothing.
    m_pending = false;
    if (!m_poll.hasCurrent && !m_poll.hasMax && !m_poll.hasBoard)
        return;
    // The time is that of the poll's end, not of its sending.
    m_poll.msecs = QDateTime::currentMSecsSinceEpoch();
    m_poll.device = m_device;
    emit reading(m_poll);
}

void StatusPollCollector::onLinkLost(bool vanished)
{
    // A half-filled poll is dropped: a later flush() finds nothing pending and cannot put a
    // reading after the gap.
    m_pending = false;
    StatusSeries::Poll gap;
    gap.msecs = QDateTime::currentMSecsSinceEpoch();
    gap.kind = vanished ? StatusSeries::Disconnected : StatusSeries::Silent;
    gap.device = m_device;
    emit lost(gap, vanished);
}
