/*
 * The single-shot timer is the gate: while it runs, post() only holds the latest text for
 * release().
 */
#include "messagepacer.h"

MessagePacer::MessagePacer(int intervalMs, QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MessagePacer::release);
}

void MessagePacer::post(const QString &text)
{
    if (m_timer.isActive()) {
        // With an interval of 100 ms, texts at 0, 30 and 60 show the first at once and the third
        // at 100.
        m_held = text;
        m_holding = true;
        return;
    }
    m_timer.start();
    emit show(text);
}

void MessagePacer::cancel()
{
    m_timer.stop();
    m_holding = false;
    m_held.clear();
}

void MessagePacer::release()
{
    // The timer stays stopped, so the next post() shows at once.
    if (!m_holding)
        return;
    m_holding = false;
    const QString text = m_held;
    // The next interval starts with this text: a steady stream stays paced.
    m_timer.start();
    emit show(text);
}
