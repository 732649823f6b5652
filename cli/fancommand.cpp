/*
 * Runs one action (status, read, write or reset) on one or more fans and reports the outcome for
 * each. configure() settles all that can be refused without a device, start() waits for one if
 * asked, and begin() gives each chosen target a job on its own thread. Jobs store their results
 * through collect() under a mutex, each in its own slot. The command's own thread counts them in
 * jobDone() and, after the last, prints the reports, the result and the exit status. Interrupts
 * reach the jobs as a signal, and the threads are joined in the destructor.
 */
#include "fancommand.h"

#include "cliexit.h"
#include "clioutput.h"
#include "curvefile.h"
#include "curvemessages.h"
#include "curveovershoot.h"
#include "curvepreparation.h"
#include "devicetally.h"
#include "fanprotocol.h"
#include "presetformat.h"
#include "serialportcatalog.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QJsonArray>
#include <QMetaObject>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

namespace {
const char kPortOption[] = "port";
const char kAllOption[] = "all";
const char kOutputOption[] = "output";
const char kFlagsOption[] = "flags";
const char kForceOption[] = "force";
const char kYesOption[] = "yes";

QString outcomeName(FanJob::Outcome outcome)
{
    switch (outcome) {
    case FanJob::Done:
        return QStringLiteral("done");
    case FanJob::NoAccess:
        return QStringLiteral("noaccess");
    case FanJob::NoReply:
        return QStringLiteral("noreply");
    case FanJob::TooOld:
        return QStringLiteral("tooold");
    case FanJob::Failed:
        return QStringLiteral("failed");
    case FanJob::Interrupted:
        return QStringLiteral("interrupted");
    case FanJob::Pending:
        break;
    }
    return QStringLiteral("pending");
}

// The stable machine-readable code of a device's failure, for scripts; a
// device that did its part fails only where the output could not be written.
QString failureCode(FanJob::Outcome outcome)
{
    switch (outcome) {
    case FanJob::NoAccess:
        return QStringLiteral("no-access");
    case FanJob::NoReply:
        return QStringLiteral("no-answer");
    case FanJob::TooOld:
        return QStringLiteral("too-old");
    case FanJob::Failed:
        return QStringLiteral("device-error");
    case FanJob::Interrupted:
        return QStringLiteral("interrupted");
    case FanJob::Done:
    case FanJob::Pending:
        break;
    }
    return QStringLiteral("output-error");
}

// Two verdicts share "ok": a firmware that offers a factory reset is reported like any supported
// one.
QString verdictName(FanLink::FirmwareVerdict verdict)
{
    switch (verdict) {
    case FanLink::FirmwareVerdict::NoVersion:
        return QStringLiteral("unknown");
    case FanLink::FirmwareVerdict::TooOld:
        return QStringLiteral("too-old");
    case FanLink::FirmwareVerdict::UpdateOffered:
        return QStringLiteral("update-offered");
    case FanLink::FirmwareVerdict::Supported:
    case FanLink::FirmwareVerdict::FactoryResetAvailable:
        break;
    }
    return QStringLiteral("ok");
}

// Each point becomes a pair, duty first: 20 % at 800 rpm and 100 % at 2000 rpm give
// [[20,800],[100,2000]].
QJsonArray pointsJson(const QVector<CurvePoint> &points)
{
    QJsonArray array;
    for (const CurvePoint &point : points)
        array.append(QJsonArray{point.duty, point.speed});
    return array;
}
} // namespace

FanCommand::FanCommand(FanJob::Action action, CliOutput &output, QObject *parent)
    : CliCommand(output, parent), m_action(action)
{
    // jobCollected() is emitted on a job's thread. The queued connection moves the call to this
    // object's thread, so jobDone() can use the members and the output without a lock.
    connect(this, &FanCommand::jobCollected, this, &FanCommand::jobDone, Qt::QueuedConnection);
}

QString FanCommand::name() const
{
    switch (m_action) {
    case FanJob::Status:
        return QStringLiteral("status");
    case FanJob::Read:
        return QStringLiteral("read");
    case FanJob::Write:
        return QStringLiteral("write");
    case FanJob::Reset:
        break;
    }
    return QStringLiteral("reset");
}

void FanCommand::addOptions(QCommandLineParser &parser)
{
    if (m_action == FanJob::Status || m_action == FanJob::Write)
        DeviceArrival::addOption(parser);
    parser.addOption(QCommandLineOption(
        QLatin1String(kPortOption),
        QStringLiteral("The serial port, as listed (ttyACM0) or as a path (/dev/ttyACM0)."),
        QStringLiteral("port")));
    // A read yields one preset for one output, so it has no --all.
    if (m_action != FanJob::Read)
        parser.addOption(QCommandLineOption(QLatin1String(kAllOption),
                                            QStringLiteral("Every Vorlan2 fan emulator.")));
    switch (m_action) {
    case FanJob::Read:
        parser.addOption(QCommandLineOption(
            QStringList{QStringLiteral("o"), QLatin1String(kOutputOption)},
            QStringLiteral("Write the preset to <file>."), QStringLiteral("file")));
        break;
    case FanJob::Write:
        parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The preset."));
        parser.addOption(QCommandLineOption(QLatin1String(kFlagsOption),
                                            QStringLiteral("Flags 0-3 (bit 0 reverse polarity, "
                                                           "bit 1 manual override)."),
                                            QStringLiteral("n")));
        parser.addOption(QCommandLineOption(
            QLatin1String(kForceOption),
            QStringLiteral("Write a curve whose approximation leaves the speed range.")));
        break;
    case FanJob::Reset:
        parser.addOption(QCommandLineOption(QLatin1String(kYesOption),
                                            QStringLiteral("Confirm the factory reset.")));
        break;
    case FanJob::Status:
        break;
    }
}

bool FanCommand::configure(const QCommandLineParser &parser, QString *error)
{
    const int positional = m_action == FanJob::Write ? 1 : 0;
    if (parser.positionalArguments().size() != positional) {
        *error =
            positional ? tr("Name one preset file.") : tr("%1 takes no arguments.").arg(name());
        return false;
    }
    m_port = parser.value(QLatin1String(kPortOption));
    m_all = m_action != FanJob::Read && parser.isSet(QLatin1String(kAllOption));
    if (m_all && !m_port.isEmpty()) {
        *error = tr("--all and --port exclude each other.");
        return false;
    }
    if ((m_action == FanJob::Status || m_action == FanJob::Write) &&
        !DeviceArrival::read(parser, &m_waitMs, error))
        return false;
    if (m_action == FanJob::Reset && !parser.isSet(QLatin1String(kYesOption))) {
        *error = tr("A factory reset erases the device's curve: confirm it with --yes.");
        return false;
    }
    if (m_action == FanJob::Read) {
        m_outputFile = parser.value(QLatin1String(kOutputOption));
        // Found out now, not after the device was read: the same save the
        // preset takes later, given up before it commits.
        if (!m_outputFile.isEmpty()) {
            // Kept as a member because writeReadCurve() later saves to the same path() and then
            // calls finish() on it.
            m_saveTarget = std::make_unique<SaveTarget>(m_outputFile);
            const QString path = m_saveTarget->path();
            QSaveFile probe(path);
            if (QFileInfo(path).isDir() || !probe.open(QIODevice::WriteOnly)) {
                *error =
                    tr("Cannot write %1: %2")
                        .arg(CliOutput::escaped(m_outputFile),
                             QFileInfo(path).isDir() ? tr("it is a folder") : probe.errorString());
                return false;
            }
            probe.cancelWriting();
        }
    }
    if (m_action != FanJob::Write)
        return true;

    m_file = parser.positionalArguments().constFirst();
    m_force = parser.isSet(QLatin1String(kForceOption));
    if (!loadCurve(error))
        return false;
    // Has to come after loadCurve(), which sets m_flags from the file: a --flags on the command
    // line wins over the file's flags line.
    if (parser.isSet(QLatin1String(kFlagsOption))) {
        bool ok = false;
        m_flags = parser.value(QLatin1String(kFlagsOption)).toInt(&ok);
        if (!ok || m_flags < 0 || m_flags > FanProtocol::kMaxFlags) {
            *error = tr("Invalid flags %1 (0 to 3)").arg(parser.value(QLatin1String(kFlagsOption)));
            return false;
        }
    }
    return true;
}

bool FanCommand::loadCurve(QString *error)
{
    CurveFile file;
    if (!file.read(m_file, error))
        return false;
    // A file without a flags line reports -1, which becomes 0 here, so the device gets flags in
    // the valid range.
    m_flags = file.flags() < 0 ? 0 : file.flags();
    // Checked, sorted and approximated as the window does before a write.
    const PreparedCurve prepared = prepareCurve(file.points());
    if (prepared.error == PreparedCurve::Error::None) {
        // Both members must be set before acceptOvershoots(), which examines them and not the
        // prepared curve.
        m_points = prepared.sorted;
        m_segments = prepared.segments;
        return acceptOvershoots(error);
    }
    *error = QStringLiteral("%1: %2").arg(
        CliOutput::escaped(m_file), CurveMessages::refusal(prepared, CurveMessages::Origin::File));
    return false;
}

bool FanCommand::acceptOvershoots(QString *error)
{
    // The window asks before it writes such a curve; here nobody can be
    // asked, so it takes --force.
    const QVector<CurveOvershoot> overshoots = findOvershoots(m_points, m_segments);
    if (overshoots.isEmpty())
        return true;
    QStringList stretches;
    // One entry per stretch, its extreme rounded to a whole number: a dip to -44.6 rpm between 20
    // % and 30 % reads "20-30 %: -45 rpm".
    for (const CurveOvershoot &overshoot : overshoots)
        stretches.append(tr("%1-%2 %: %3 rpm")
                             .arg(overshoot.fromDuty)
                             .arg(overshoot.toDuty)
                             .arg(qRound64(overshoot.extreme)));
    const QString text = tr("The approximated curve leaves 0 to %1 rpm between points (%2).")
                             .arg(CurvePoint::kMaxSpeed)
                             .arg(stretches.join(QStringLiteral(", ")));
    if (m_force) {
        // Goes to standard error, so the JSON lines on standard output stay intact.
        out.message(CliOutput::escaped(m_file) + QStringLiteral(": ") + text + QLatin1Char(' ') +
                    tr("Written anyway (--force)."));
        return true;
    }
    *error = CliOutput::escaped(m_file) + QStringLiteral(": ") + text + QLatin1Char(' ') +
             tr("Add points to smooth it, or write it anyway with --force.");
    return false;
}

void FanCommand::start()
{
    beginOnArrival(
        m_arrival, m_waitMs,
        [this] {
            // Asked again on each poll, with a fresh list of ports. Without --port any Vorlan2
            // entry ends the wait, so --all starts with the devices present at that moment. A
            // named port only has to exist, by its short name or its path, whatever is attached to
            // it.
            for (const SerialPortEntry &entry : SerialPortCatalog::list()) {
                if (m_port.isEmpty() ? entry.isVorlan2
                                     : entry.portName == m_port || entry.systemLocation == m_port)
                    return true;
            }
            return false;
        },
        [this] { begin(); });
}

void FanCommand::begin()
{
    QList<FanTarget> targets;
    const int status = FanTargetChoice::choose(out, m_port, m_all, &targets);
    if (status != CliExit_Ok) {
        // No thread exists yet at this point, so the result is printed here and jobDone() is never
        // reached. Status 3 gives the code "no-device", any other "several-devices".
        out.result(name(), status, QJsonObject{{QStringLiteral("code"), cliTargetCode(status)}});
        QMetaObject::invokeMethod(
            this, [this, status] { emit finished(status); }, Qt::QueuedConnection);
        return;
    }
    // Sized once, before a thread runs: collect() writes by index into slots that must exist and
    // must not move while other jobs write theirs.
    m_results.resize(size_t(targets.size()));
    for (int i = 0; i < targets.size(); ++i) {
        // Each device on a thread of its own: the replies of eight fans
        // arrive together, and one thread handling them all in turn would
        // make eight fans take longer than one. The job is built and wired
        // here, then moved: everything it reads is in place before its
        // thread starts, and after that only signals pass between them.
        auto *job = new FanJob(targets.at(i), m_action);
        if (m_action == FanJob::Write)
            job->setCurve(m_points, m_segments, m_flags);
        auto *thread = new QThread(this);
        // The job was created without a parent, since Qt refuses to move an object that has one.
        // From here its slots run on the new thread.
        job->moveToThread(thread);
        connect(thread, &QThread::started, job, &FanJob::start);
        // Deleted where it lives, with its port and timers.
        connect(thread, &QThread::finished, job, &QObject::deleteLater);
        // The job lives on another thread, so stop() is queued there and runs when that thread's
        // event loop gets to it, not in the middle of a step.
        connect(this, &FanCommand::stopJobs, job, &FanJob::stop);
        connect(job, &FanJob::progress, this,
                [this](const QString &label, const QString &phase, int percent) {
                    // The number of threads stands for the number of devices. It is final when the
                    // first progress arrives, because all threads are listed before one is
                    // started.
                    relayProgress(m_threads.size(), label, phase, percent);
                });
        // Direct, so collect() runs on the job's thread although the context object lives
        // elsewhere. This is why the results need the mutex. The index is captured by value and
        // ties the result to its target's position.
        connect(
            job, &FanJob::done, this,
            [this, i](const FanJob::Result &result) { collect(i, result); }, Qt::DirectConnection);
        m_threads.append(thread);
    }
    for (QThread *thread : qAsConst(m_threads))
        thread->start();
}

FanCommand::~FanCommand()
{
    // A QThread must not be destroyed while it runs, and a job may still call collect() on this
    // object. quit() only ends the event loop once the current slot returns, so wait() can block
    // until a step under way is over.
    for (QThread *thread : qAsConst(m_threads)) {
        thread->quit();
        thread->wait();
    }
}

void FanCommand::interrupt()
{
    // While the wait lasts there are no jobs to stop, and the wait ends the command itself.
    if (endWaitOnInterrupt(m_arrival, name()))
        return;
    // The message is shown for the first interrupt only; stopJobs() is sent again on each.
    if (!m_interrupted) {
        if (m_action == FanJob::Write || m_action == FanJob::Reset)
            out.message(tr("Interrupted: a write or reset under way is finished first, so no "
                           "device is left with half a curve..."));
        else
            out.message(tr("Interrupted."));
    }
    // Set and read on the command's own thread, where jobDone() uses it to explain work that was
    // completed despite the interrupt.
    m_interrupted = true;
    emit stopJobs();
}

void FanCommand::collect(int index, const FanJob::Result &result)
{
    {
        // The result is stored before the signal goes out, so when jobDone() has counted a job its
        // slot is filled. The lock is released before the emit.
        const std::lock_guard<std::mutex> lock(m_resultsMutex);
        m_results[size_t(index)] = result;
    }
    emit jobCollected();
}

bool FanCommand::writeReadCurve(const FanJob::Result &result, QString *error)
{
    const QByteArray preset =
        formatPreset(result.readPoints, QDateTime::currentDateTime(), result.readFlags);
    if (m_outputFile.isEmpty()) {
        // In JSON mode nothing is printed here, as reportDevice() puts the points into the result
        // object. Otherwise the last character is dropped because data() adds a line break of its
        // own.
        if (!out.json())
            out.data(QString::fromUtf8(preset).chopped(1));
        return true;
    }
    // Complete or not at all: an existing file is replaced only by a whole
    // preset. Unbuffered, as the window saves presets: a buffered save file
    // learns of a full disk only in its final flush, and commits the
    // truncated file all the same.
    QSaveFile file(m_saveTarget->path());
    QString reason;
    // Each step runs only if the one before succeeded, and the old file stays in place until
    // commit(). When one of the first three fails, reason is still empty and the message takes the
    // save file's own error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        file.write(preset) != preset.size() || !file.commit() || !m_saveTarget->finish(&reason)) {
        *error = tr("Cannot write %1: %2")
                     .arg(CliOutput::escaped(m_outputFile),
                          reason.isEmpty() ? file.errorString() : reason);
        return false;
    }
    return true;
}

void FanCommand::reportDevice(const FanJob::Result &result, QJsonObject *json)
{
    // Serial numbers, port names and the identification come from the
    // device: shown escaped, never as terminal commands or lines of their own.
    const QString label = CliOutput::escaped(result.target.label);
    const QString prefix = label + QStringLiteral(": ");
    const FanProtocol::Identification &id = result.identification;
    // The JSON object gets the label as it is, since the JSON writer quotes it; the escaped form
    // is for the lines people read.
    json->insert(QStringLiteral("device"), result.target.label);
    json->insert(QStringLiteral("port"), result.target.portName);
    // A device that never identified itself lacks these three fields altogether, so scripts must
    // not expect them.
    if (!id.text.isEmpty()) {
        json->insert(QStringLiteral("identification"), id.text);
        json->insert(QStringLiteral("firmware"), id.versionText);
        json->insert(QStringLiteral("verdict"), verdictName(result.verdict()));
    }
    if (result.outcome != FanJob::Done) {
        // An interrupted write still says whether the device holds the curve.
        out.message(prefix + (result.error.isEmpty() ? tr("interrupted")
                                                     : CliOutput::escaped(result.error)));
        json->insert(QStringLiteral("error"), result.error);
        // Leaves before the action's own fields: a failed device carries an error and no points,
        // flags or readings.
        return;
    }
    switch (m_action) {
    case FanJob::Status: {
        QString verdict;
        switch (result.verdict()) {
        case FanLink::FirmwareVerdict::TooOld:
            verdict = tr("too old");
            break;
        case FanLink::FirmwareVerdict::UpdateOffered:
            verdict = tr("works, an update is offered");
            break;
        case FanLink::FirmwareVerdict::NoVersion:
            verdict = tr("no version given");
            break;
        default:
            verdict = tr("ok");
            break;
        }
        out.data(tr("%1 on %2: %3")
                     .arg(label, CliOutput::escaped(result.target.portName),
                          CliOutput::escaped(id.text)));
        out.data(QStringLiteral("  ") +
                 tr("Firmware %1: %2").arg(CliOutput::escaped(id.versionText), verdict));
        // Each reading has its own flag. One the device did not give is left out of text and JSON
        // alike, so a missing value is not mistaken for 0.
        if (result.hasMaxSpeed) {
            out.data(QStringLiteral("  ") + tr("Maximum speed: %1 rpm").arg(result.maxSpeed));
            json->insert(QStringLiteral("maxSpeed"), qint64(result.maxSpeed));
        }
        if (result.hasCurrentSpeed) {
            out.data(QStringLiteral("  ") + tr("Current speed: %1 rpm").arg(result.currentSpeed));
            json->insert(QStringLiteral("currentSpeed"), qint64(result.currentSpeed));
        }
        if (result.hasBoardStatus) {
            out.data(QStringLiteral("  ") +
                     tr("Temperature: %1 °C").arg(result.boardStatus.degrees));
            // People see volts with three decimals and JSON keeps the whole millivolts: 12034
            // gives "12.034 V" and 12034.
            out.data(QStringLiteral("  ") +
                     tr("Voltage: %1 V").arg(result.boardStatus.millivolts / 1000.0, 0, 'f', 3));
            json->insert(QStringLiteral("temperature"), qint64(result.boardStatus.degrees));
            json->insert(QStringLiteral("millivolts"), qint64(result.boardStatus.millivolts));
        }
        break;
    }
    // Also reached when the preset could not be saved, because the outcome is still Done: the JSON
    // then holds the points that the file lacks.
    case FanJob::Read:
        json->insert(QStringLiteral("points"), pointsJson(result.readPoints));
        json->insert(QStringLiteral("flags"), result.readFlags);
        break;
    case FanJob::Write:
        out.message(prefix + tr("curve written and read back (%1 points, flags %2)")
                                 .arg(m_points.size())
                                 .arg(m_flags));
        // These are the command's own sorted points and flags, the same for each device, not
        // values taken from the job's result.
        json->insert(QStringLiteral("points"), pointsJson(m_points));
        json->insert(QStringLiteral("flags"), m_flags);
        break;
    case FanJob::Reset:
        out.message(prefix + tr("factory reset done"));
        break;
    }
}

void FanCommand::jobDone()
{
    // Called once per job. With three jobs the first two calls return here, and the third finds 3
    // < 3 false and reports for all. A job that never reported would keep the command from ending.
    if (++m_jobsDone < m_threads.size())
        return;
    std::vector<FanJob::Result> results;
    {
        const std::lock_guard<std::mutex> lock(m_resultsMutex);
        results = m_results;
    }
    // Done here because reportDevice() may print with data(), which, unlike message(), does not
    // end the progress display.
    out.endProgress();
    DeviceTally tally;
    QJsonArray devices;
    for (const FanJob::Result &result : results) {
        QJsonObject device;
        // Kept apart from the outcome: a curve that was read but not saved gives "outcome": "done"
        // with "ok": false and the code "output-error".
        bool ok = result.outcome == FanJob::Done;
        if (ok && m_action == FanJob::Read) {
            QString error;
            ok = writeReadCurve(result, &error);
            if (!ok)
                out.message(error);
        }
        reportDevice(result, &device);
        if (ok && m_interrupted && (m_action == FanJob::Write || m_action == FanJob::Reset))
            out.message(CliOutput::escaped(result.target.label) + QStringLiteral(": ") +
                        tr("the interruption came while the device was being written; "
                           "the work was completed first"));
        device.insert(QStringLiteral("ok"), ok);
        device.insert(QStringLiteral("outcome"), outcomeName(result.outcome));
        if (!ok)
            device.insert(QStringLiteral("code"), failureCode(result.outcome));
        devices.append(device);
        // Only a port this user may not open counts as status 3; the other failures count as 1.
        // One device done, one without access and one without a reply end in status 1, with "1 of
        // 3 devices done".
        tally.add(ok                                   ? CliExit_Ok
                  : result.outcome == FanJob::NoAccess ? CliExit_NoDevice
                                                       : CliExit_Failure);
    }
    if (tally.total() > 1)
        out.message(tr("%1 of %2 devices done").arg(tally.succeeded()).arg(tally.total()));
    const int status = tally.status();
    out.result(name(), status, QJsonObject{{QStringLiteral("devices"), devices}});
    // Emitted directly: jobDone() is itself a queued call, so start() returned long ago.
    emit finished(status);
}
