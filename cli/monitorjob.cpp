/*
 * Polls one fan at a fixed interval and reports each answer as a reading and each silence or
 * disconnection as a loss. nextInterval() drives it: it settles the previous poll, then opens the
 * link or polls again, while m_pending marks the interval as unanswered. Answers return through
 * onReading() and onLinkLost(), which clear that mark and let checkDone() see whether the count is
 * reached. Every ending goes through finish(), and after it the handlers ignore late signals.
 */
#include "monitorjob.h"

#include "serialaccesscheck.h"
#include "toollimits.h"

MonitorJob::MonitorJob(const FanTarget &target, int intervalMs, int count, QObject *parent)
    : QObject(parent), m_collector(&m_link), m_timer(this), m_target(target), m_count(count)
{
    m_link.setTiming(ToolLimits::fanTiming());
    m_collector.setDevice(target.label);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MonitorJob::nextInterval);
    connect(&m_link, &FanLink::identified, this, &MonitorJob::onIdentified);
    connect(&m_collector, &StatusPollCollector::reading, this, &MonitorJob::onReading);
    connect(&m_collector, &StatusPollCollector::lost, this, &MonitorJob::onLinkLost);
}

void MonitorJob::start()
{
    // The timer starts first because nextInterval() may end the job at once, and finish() must
    // then find a running timer to stop.
    m_timer.start();
    nextInterval();
}

void MonitorJob::stop()
{
    if (m_outcome == Watching)
        finish(Stopped);
}

void MonitorJob::nextInterval()
{
    if (m_pending) {
        // A link still being opened has this interval wait for it: every
        // interval ends in one reading or one loss.
        if (m_link.state() != FanLink::S_ReadStatus)
            return;
        // Part of the last poll came (its "t" is timed, "R" and "r" are
        // not): what came is that poll's reading.
        m_collector.flush();
        // A reading signalled during flush() runs onReading(), which may have ended the job, so
        // the outcome is tested again.
        m_pending = false;
        if (m_outcome != Watching)
            return;
    }
    if (m_count > 0 && m_intervals >= m_count) {
        checkDone();
        return;
    }
    ++m_intervals;
    m_pending = true;
    if (!m_link.isOpen()) {
        openLink();
        return;
    }
    // While the link is still connecting, m_pending stays set and onIdentified() sends the poll.
    if (m_link.state() != FanLink::S_Connecting)
        poll();
}

bool MonitorJob::openLink()
{
    QString error;
    QSerialPort::SerialPortError portError = QSerialPort::NoError;
    if (m_link.open(m_target.portName, &error, &portError)) {
        m_everOpened = true;
        return true;
    }
    m_pending = false;
    // Only a port that has never opened ends the job; after that, a failed open is tried again at
    // the next interval.
    if (!m_everOpened) {
        // Why, in the words (and with the fix) the window uses.
        if (!m_target.systemLocation.isEmpty())
            error = SerialAccessDiagnosis::diagnose(
                        m_target.portName, portError,
                        SerialAccessDiagnosis::inspect(m_target.systemLocation))
                        .text();
        finish(NoAccess, error);
        return false;
    }
    // Gone, and not back yet: the loss has been told.
    checkDone();
    return false;
}

void MonitorJob::poll()
{
    if (!m_link.pollStatus()) {
        m_pending = false;
        checkDone();
    }
}

void MonitorJob::onIdentified(const FanProtocol::Identification &identification)
{
    if (FanLink::firmwareVerdict(identification.version) == FanLink::FirmwareVerdict::TooOld) {
        finish(TooOld, tr("Firmware %1 is too old for this program: update it with \"flash\".")
                           .arg(identification.versionText));
        return;
    }
    if (m_pending)
        poll();
}

void MonitorJob::onReading(const StatusSeries::Poll &poll)
{
    if (m_outcome != Watching)
        return;
    m_pending = false;
    m_lost = false;
    ++m_readings;
    emit reading(poll);
    checkDone();
}

void MonitorJob::onLinkLost(const StatusSeries::Poll &gap, bool vanished)
{
    if (m_outcome != Watching)
        return;
    m_pending = false;
    // A device silent for five intervals gives one loss and one signal; only a reading clears
    // m_lost.
    if (!m_lost) {
        m_lost = true;
        ++m_losses;
        emit lost(gap, vanished,
                  vanished ? tr("The device was disconnected") : tr("The device does not respond"));
    }
    checkDone();
}

void MonitorJob::checkDone()
{
    if (m_outcome == Watching && m_count > 0 && m_intervals >= m_count && !m_pending)
        finish(Done);
}

void MonitorJob::finish(Outcome outcome, const QString &error)
{
    if (m_outcome != Watching)
        return;
    // Set before the link is closed, so that signals from closing find the job over, and before
    // done, whose receiver reads outcome and error.
    m_outcome = outcome;
    m_error = error;
    m_timer.stop();
    m_link.close();
    emit done(this);
}
