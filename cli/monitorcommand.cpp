/*
 * Watches one or several fan emulators and prints a line for each reading and each reported loss,
 * as text, CSV or JSON. configure() checks the options, then start() picks the targets and gives
 * each its own MonitorJob, whose signals lead to printReading(), printLoss() and jobDone(). Once
 * the last job is done, finishAll() sums up the jobs in one result and emits finished with the
 * exit status. interrupt() takes the same way out by stopping the jobs.
 */
#include "monitorcommand.h"

#include "cliexit.h"
#include "clioutput.h"
#include "devicetally.h"
#include "fantarget.h"
#include "monitorjob.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QMetaObject>

#include <cmath>

namespace {
const char kPortOption[] = "port";
const char kAllOption[] = "all";
const char kIntervalOption[] = "interval";
const char kCountOption[] = "count";
const char kCsvOption[] = "csv";
// A year of polls at the fastest interval; longer runs go without a count.
constexpr int kMaxCount = 86400 * 365;

// The word for JSON's "outcome" field; it is not translated, unlike the error text beside it, so a
// script can compare it.
QString lossName(bool vanished)
{
    return vanished ? QStringLiteral("disconnected") : QStringLiteral("noreply");
}
} // namespace

MonitorCommand::MonitorCommand(CliOutput &output, QObject *parent) : CliCommand(output, parent) {}

void MonitorCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
        QLatin1String(kPortOption),
        QStringLiteral("The serial port, as listed (ttyACM0) or as a path (/dev/ttyACM0)."),
        QStringLiteral("port")));
    parser.addOption(QCommandLineOption(QLatin1String(kAllOption),
                                        QStringLiteral("Every Vorlan2 fan emulator.")));
    parser.addOption(
        QCommandLineOption(QLatin1String(kIntervalOption),
                           QStringLiteral("Seconds between polls (at least 1, default 2)."),
                           QStringLiteral("seconds")));
    parser.addOption(QCommandLineOption(
        QLatin1String(kCountOption), QStringLiteral("Stop after <n> polls."), QStringLiteral("n")));
    parser.addOption(QCommandLineOption(QLatin1String(kCsvOption),
                                        QStringLiteral("CSV with a header on standard output.")));
}

bool MonitorCommand::configure(const QCommandLineParser &parser, QString *error)
{
    if (!parser.positionalArguments().isEmpty()) {
        *error = tr("%1 takes no arguments.").arg(QStringLiteral("monitor"));
        return false;
    }
    // Empty when the option is missing, and the test below takes an empty value the same way:
    // "--all" with an empty "--port" is let through.
    m_port = parser.value(QLatin1String(kPortOption));
    m_all = parser.isSet(QLatin1String(kAllOption));
    if (m_all && !m_port.isEmpty()) {
        *error = tr("--all and --port exclude each other.");
        return false;
    }
    m_csv = parser.isSet(QLatin1String(kCsvOption));
    if (m_csv && parser.isSet(QLatin1String(CliOutput::kJsonOption))) {
        *error = tr("--csv and --json exclude each other.");
        return false;
    }
    if (parser.isSet(QLatin1String(kIntervalOption))) {
        const QString text = parser.value(QLatin1String(kIntervalOption));
        bool ok = false;
        const double seconds = text.toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds < kMinIntervalSec ||
            seconds > kMaxIntervalSec) {
            *error = tr("Invalid interval %1 (%2 to %3 seconds)")
                         .arg(text)
                         .arg(kMinIntervalSec)
                         .arg(kMaxIntervalSec);
            return false;
        }
        // 1.5 seconds become 1500 ms. The largest interval, a day, is 86400000 ms and still fits
        // an int.
        m_intervalMs = int(std::lround(seconds * 1000));
    }
    if (parser.isSet(QLatin1String(kCountOption))) {
        const QString text = parser.value(QLatin1String(kCountOption));
        bool ok = false;
        m_count = text.toInt(&ok);
        // 0 is refused here because m_count 0 is the default and means no limit.
        if (!ok || m_count < 1 || m_count > kMaxCount) {
            *error = tr("Invalid count %1 (1 to %2)").arg(text).arg(kMaxCount);
            return false;
        }
    }
    return true;
}

void MonitorCommand::start()
{
    QList<FanTarget> targets;
    const int status = FanTargetChoice::choose(out, m_port, m_all, &targets);
    if (status != CliExit_Ok) {
        out.result(QStringLiteral("monitor"), status, QJsonObject());
        // Queued, so that finished does not reach the caller while it is still inside start().
        QMetaObject::invokeMethod(
            this, [this, status] { emit finished(status); }, Qt::QueuedConnection);
        return;
    }
    // Written once and before any job starts, so the header precedes every reading.
    if (m_csv)
        out.data(QString::fromLatin1(StatusSeries::csvHeader()).chopped(1));
    // One thread for all: a poll a second per device is no load, and the
    // lines of several devices then never interleave mid-line.
    for (const FanTarget &target : qAsConst(targets)) {
        // The command owns the jobs and does not delete them when they end, since finishAll()
        // still reads their counts and errors.
        auto *job = new MonitorJob(target, m_intervalMs, m_count, this);
        connect(job, &MonitorJob::reading, this,
                [this, job](const StatusSeries::Poll &poll) { printReading(*job, poll); });
        connect(job, &MonitorJob::lost, this,
                [this, job](const StatusSeries::Poll &gap, bool vanished, const QString &text) {
                    printLoss(*job, gap, vanished, text);
                });
        connect(job, &MonitorJob::done, this, &MonitorCommand::jobDone);
        m_jobs.append(job);
    }
    // Started only when all are in the list, because a port that does not open ends its job inside
    // start(). Were jobs started in the loop above, the first of two failing would make jobDone()
    // count 1 of 1 and finish the command before the second was created.
    for (MonitorJob *job : qAsConst(m_jobs))
        job->start();
}

void MonitorCommand::printReading(const MonitorJob &job, const StatusSeries::Poll &poll)
{
    if (m_csv) {
        out.data(QString::fromUtf8(StatusSeries::csvLine(poll)).chopped(1));
        return;
    }
    if (out.json()) {
        QJsonObject event{{QStringLiteral("event"), QStringLiteral("poll")},
                          {QStringLiteral("time"), StatusSeries::isoTime(poll.msecs)},
                          {QStringLiteral("device"), job.target().label},
                          {QStringLiteral("port"), job.target().portName}};
        // A value the poll did not bring is left out of the object, where the text line below
        // shows "-" in its place. Temperature and voltage share one flag, so they appear or are
        // missing together.
        if (poll.hasCurrent)
            event.insert(QStringLiteral("currentSpeed"), qint64(poll.currentRpm));
        if (poll.hasMax)
            event.insert(QStringLiteral("maxSpeed"), qint64(poll.maxRpm));
        if (poll.hasBoard) {
            event.insert(QStringLiteral("temperature"), qint64(poll.degrees));
            event.insert(QStringLiteral("millivolts"), qint64(poll.millivolts));
        }
        out.event(event);
        return;
    }
    const QString none = QStringLiteral("-");
    // Millivolts are shown as volts with three decimals: 12050 becomes "12.050".
    out.data(tr("%1 %2: %3 rpm of %4 rpm, %5 °C, %6 V")
                 .arg(StatusSeries::isoTime(poll.msecs), job.target().label,
                      poll.hasCurrent ? QString::number(poll.currentRpm) : none,
                      poll.hasMax ? QString::number(poll.maxRpm) : none,
                      poll.hasBoard ? QString::number(poll.degrees) : none,
                      poll.hasBoard ? QString::number(poll.millivolts / 1000.0, 'f', 3) : none));
}

void MonitorCommand::printLoss(const MonitorJob &job, const StatusSeries::Poll &gap, bool vanished,
                               const QString &text)
{
    if (m_csv) {
        // The CSV line comes from the gap alone; the reason for the loss appears only in the other
        // two formats.
        out.data(QString::fromUtf8(StatusSeries::csvLine(gap)).chopped(1));
    } else if (out.json()) {
        out.event(QJsonObject{{QStringLiteral("event"), QStringLiteral("lost")},
                              {QStringLiteral("time"), StatusSeries::isoTime(gap.msecs)},
                              {QStringLiteral("device"), job.target().label},
                              {QStringLiteral("port"), job.target().portName},
                              {QStringLiteral("outcome"), lossName(vanished)},
                              {QStringLiteral("error"), text}});
    } else {
        out.data(tr("%1 %2: %3").arg(StatusSeries::isoTime(gap.msecs), job.target().label, text));
    }
}

void MonitorCommand::interrupt()
{
    if (m_finished)
        return;
    out.message(tr("Interrupted."));
    // Stopping a job ends it at once: nothing is being written.
    const QList<MonitorJob *> jobs = m_jobs;
    // Each stop() of a running job emits done before it returns, so the last one already runs
    // finishAll() from within this loop. Jobs that ended earlier ignore the call.
    for (MonitorJob *job : jobs)
        job->stop();
    // Without jobs no done signal will come, so nothing else would lead to finishAll().
    if (m_jobs.isEmpty())
        finishAll();
}

void MonitorCommand::jobDone()
{
    // A job emits done only once, so the count reaches the size of the list exactly when the last
    // job has ended.
    if (++m_jobsDone >= m_jobs.size())
        finishAll();
}

void MonitorCommand::finishAll()
{
    if (m_finished)
        return;
    // Set before anything is printed or emitted, so a further call from jobDone() or interrupt()
    // returns at once and there is one summary.
    m_finished = true;
    DeviceTally tally;
    QJsonArray devices;
    for (const MonitorJob *job : qAsConst(m_jobs)) {
        const bool refused = job->outcome() == MonitorJob::NoAccess;
        // A job stopped by an interrupt is still ok if it had no loss; one loss is enough to make
        // it fail, even if the device came back.
        const bool ok = job->losses() == 0 && !refused && job->outcome() != MonitorJob::TooOld;
        if (!job->errorText().isEmpty())
            out.message(job->target().label + QStringLiteral(": ") + job->errorText());
        QJsonObject device{{QStringLiteral("device"), job->target().label},
                           {QStringLiteral("port"), job->target().portName},
                           {QStringLiteral("ok"), ok},
                           {QStringLiteral("polls"), job->readings()},
                           {QStringLiteral("lost"), job->losses()}};
        if (!job->errorText().isEmpty())
            device.insert(QStringLiteral("error"), job->errorText());
        devices.append(device);
        // A port that would not open counts as no device, a loss or a firmware too old as a
        // failure. The tally makes one exit status of them.
        tally.add(ok ? CliExit_Ok : refused ? CliExit_NoDevice : CliExit_Failure);
    }
    const int status = tally.status();
    out.result(QStringLiteral("monitor"), status,
               QJsonObject{{QStringLiteral("devices"), devices}});
    emit finished(status);
}
