/*
 * Passes each event on to QApplication and clocks the update requests of widgets, keeping their
 * count, sum and longest time until the next reset.
 */
#include "timedapplication.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

TimedApplication::TimedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TimedApplication::notify(QObject *receiver, QEvent *event)
{
    // A QWindow can get update requests too; only those sent to widgets count.
    if (event->type() != QEvent::UpdateRequest || !receiver->isWidgetType())
        return QApplication::notify(receiver, event);
    QElapsedTimer clock;
    clock.start();
    const bool result = QApplication::notify(receiver, event);
    const qint64 spent = clock.nsecsElapsed();
    ++m_repaints;
    m_repaintNanos += spent;
    m_longestRepaintNanos = std::max(m_longestRepaintNanos, spent);
    return result;
}

void TimedApplication::resetRepaintClock()
{
    m_repaints = 0;
    m_repaintNanos = 0;
    m_longestRepaintNanos = 0;
}
