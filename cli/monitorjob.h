#pragma once

#include "fanlink.h"
#include "fantarget.h"
#include "statuspollcollector.h"
#include "statusseries.h"

#include <QObject>
#include <QTimer>

// One fan emulator watched over time: a status poll per interval on the fan
// link the window uses, each answered poll a reading, a device that falls
// silent or goes away a gap. The link is opened again at the next interval,
// so a device that comes back is watched on. With a count the job ends once
// that many intervals have passed and the last one's poll has been answered
// or lost.
class MonitorJob : public QObject
{
    Q_OBJECT

public:
    enum Outcome
    {
        Watching,
        Done,     // every interval had its poll (some may have been lost)
        NoAccess, // the port would not open at the start
        TooOld,   // a firmware this program cannot work with
        Stopped,  // ended on request
    };

    // `count` 0: until stop().
    MonitorJob(const FanTarget &target, int intervalMs, int count, QObject *parent = nullptr);

    void start();
    void stop();

    const FanTarget &target() const { return m_target; }
    Outcome outcome() const { return m_outcome; }
    QString errorText() const { return m_error; }
    int readings() const { return m_readings; }
    int losses() const { return m_losses; }

signals:
    void reading(const StatusSeries::Poll &poll);
    // The device fell silent (`vanished` false) or went away; once per loss.
    void lost(const StatusSeries::Poll &gap, bool vanished, const QString &text);
    void done(MonitorJob *job);

private:
    void nextInterval();
    bool openLink();
    void poll();
    void onIdentified(const FanProtocol::Identification &identification);
    void onReading(const StatusSeries::Poll &poll);
    void onLinkLost(const StatusSeries::Poll &gap, bool vanished);
    void checkDone();
    void finish(Outcome outcome, const QString &error = QString());

    FanLink m_link;
    StatusPollCollector m_collector;
    QTimer m_timer;
    FanTarget m_target;
    int m_count;
    int m_intervals = 0;
    // The interval's poll has been asked for (or the link is being opened
    // for it) and has not come back yet.
    bool m_pending = false;
    // Reported as lost and not heard from since: a link that fails again
    // while it is being opened again is the same loss.
    bool m_lost = false;
    bool m_everOpened = false;
    int m_readings = 0;
    int m_losses = 0;
    Outcome m_outcome = Watching;
    QString m_error;
};
