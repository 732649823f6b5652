#pragma once

#include "fanlink.h"
#include "statusseries.h"

#include <QObject>

// Gathers the three replies of each status poll on a fan link ("t", "R",
// "r") into one reading, and turns a link that falls silent or is lost into a
// gap. The window's chart and the monitor command record what it tells; the
// polling itself stays the link's.
class StatusPollCollector : public QObject
{
    Q_OBJECT

public:
    explicit StatusPollCollector(FanLink *link, QObject *parent = nullptr);

    // The name the readings go by (a port name or a serial number).
    void setDevice(const QString &device) { m_device = device; }
    // A poll went out and its last reply has not come yet.
    bool isPending() const { return m_pending; }
    // Ends a poll that was only partly answered with what did come, when
    // something did (the link times only its "t").
    void flush();

signals:
    void reading(const StatusSeries::Poll &poll);
    // `vanished`: the port went away rather than the device falling silent.
    void lost(const StatusSeries::Poll &gap, bool vanished);

private:
    void onStateChanged(FanLink::State state);
    void onLinkLost(bool vanished);

    StatusSeries::Poll m_poll;
    QString m_device;
    bool m_pending = false;
};
