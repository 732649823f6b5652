/*
 * Runs a firmware update as a chain of worker commands: a method sends one with exec() and
 * returns, and onResult() hands its result to the handler that picks the next step. A run goes
 * Setup, Status, Info, CheckFW, Flash and, if asked for, Reboot; step by step, the chain rests
 * after Info and after CheckFW until a front end calls on. Between results, onInfo(), onError()
 * and onProgress() fill in the device's facts, the failure texts and the flags for erase and
 * write. outcome() later derives the attempt's result from these. beginAttempt() clears that state
 * and finish() closes the attempt, so both must frame whatever is reported as an update.
 */
#include "updateengine.h"

#include "firmwarepackagecodec.h"
#include "updatehistory.h"
#include "updaterecord.h"
#include "zarada_runner.h"
#include "zarada_uart_worker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QVariantMap>

namespace {
QVariantMap fileParams(const QString &file)
{
    return QVariantMap{{QStringLiteral("file"), file}};
}

// The worker documents its parameters as strings; the status record is the
// one that is not.
QString textOf(const QVariant &value)
{
    // The exact type is compared, so a number or a record is not converted to text. Callers get an
    // empty string instead, which they treat as "nothing said".
    return value.userType() == QMetaType::QString ? value.toString() : QString();
}
} // namespace

UpdateEngine::UpdateEngine(const UpdateTarget &target, const UpdateTiming &timing, QObject *parent)
    : QObject(parent), m_target(target), m_timing(timing),
      m_runner(new zarada_runner(target.mode, this))
{
    connect(m_runner, &zarada_runner::result, this, &UpdateEngine::onResult);
    connect(m_runner, &zarada_runner::info, this, &UpdateEngine::onInfo);
    connect(m_runner, &zarada_runner::error, this, &UpdateEngine::onError);
    connect(m_runner, &zarada_runner::progress, this, &UpdateEngine::onProgress);
    m_runner->setWaitLimits(m_timing.workerLimits);
    m_runner->setPauses(m_timing.workerPauses);
    // Single shot: setupEnded() starts it again after a failed Setup, so the pause counts from the
    // end of that attempt, however long it took.
    m_attemptTimer.setSingleShot(true);
    m_attemptTimer.setInterval(qMax(0, m_timing.searchIntervalMs));
    connect(&m_attemptTimer, &QTimer::timeout, this, &UpdateEngine::attempt);
}

UpdateEngine::~UpdateEngine()
{
    shutdown();
}

bool UpdateEngine::isConnected() const
{
    return m_runner && m_runner->isConnected();
}

bool UpdateEngine::isBusy() const
{
    return m_runner && m_runner->isBusy();
}

qint64 UpdateEngine::elapsedMs() const
{
    // The clock starts in beginAttempt() and is not stopped by finish(), so the value goes on
    // growing after an attempt has ended.
    return m_clock.isValid() ? m_clock.elapsed() : 0;
}

void UpdateEngine::search()
{
    m_attempts = 0;
    m_searchCancelled = false;
    m_searching = true;
    setPhase(UpdatePhase::Searching);
    // The first attempt comes from the timer too, so search() returns before a Setup is sent.
    m_attemptTimer.start();
}

void UpdateEngine::cancelSearch()
{
    // Just a flag: a Setup already under way runs to its result. setupEnded() reads the flag after
    // a failure and attempt() reads it before sending.
    m_searchCancelled = true;
}

void UpdateEngine::attempt()
{
    if (!m_searching)
        return;
    if (isConnected()) {
        m_searching = false;
        return;
    }
    // Sent before the flags are read, so a directly connected slot that calls cancelSearch() still
    // prevents this attempt's Setup.
    emit searchAttempt(m_attempts + 1);
    if (m_searchCancelled || (m_auto && m_stopRequested)) {
        searchEnded();
        return;
    }
    // Cleared so that a Setup failing without a reason of its own is not explained by an earlier
    // attempt's reason.
    m_failureStep.clear();
    m_failureCause.clear();
    m_runner->exec(zarada_worker::Setup, m_target.setupParams());
}

void UpdateEngine::searchEnded()
{
    // Cleared before the signals go out: the setup, status and info handlers drop their results
    // once no search is running.
    m_searching = false;
    m_attemptTimer.stop();
    setPhase(UpdatePhase::Idle);
    emit searchFailed();
    if (!m_auto)
        return;
    // A port that would not open is no bootloader that did not answer: the
    // reason is told, as a failure.
    if (m_stopRequested) {
        finish(UpdateOutcome::Kind::Cancelled);
    } else if (!m_setupFailure.isEmpty()) {
        // outcome() prefers m_what to the failure fields, so the sentence kept from the last
        // failed Setup becomes the reason reported.
        m_what = m_setupFailure;
        finish(UpdateOutcome::Kind::Failed);
    } else {
        finish(UpdateOutcome::Kind::NotFound);
    }
}

void UpdateEngine::checkPackage(const QString &file)
{
    // In a run the attempt was opened before the search. Opening it again here would restart the
    // clock and forget a stop already asked for.
    if (!m_auto)
        beginAttempt(file);
    // Taken before CheckFW is sent and held until finish(), so the reservation spans the user's
    // decision, the flash and a run's launch. On refusal lockDevice() has already set the reason.
    if (!lockDevice()) {
        emit packageRefused();
        finish(UpdateOutcome::Kind::Refused);
        return;
    }
    setPhase(UpdatePhase::Checking);
    // Read before the command goes out, so that refusedForSpace() has the image size when the
    // check's result arrives.
    readPackageFacts(file);
    m_runner->exec(zarada_worker::CheckFW, fileParams(file));
}

void UpdateEngine::readPackageFacts(const QString &file)
{
    // Zeroed first so a file that cannot be read does not keep the previous package's values. If
    // the header is good but the body is not, the board is known and the size stays 0.
    m_packageBoard = 0;
    m_packageImageSize = 0;
    // Only a regular file: a FIFO would block here, a directory reads nothing.
    QFile package(file);
    if (!QFileInfo(file).isFile() || !package.open(QIODevice::ReadOnly))
        return;
    const FirmwarePackageCodec::Header header = FirmwarePackageCodec::readHeader(package);
    if (header.error != FirmwarePackageCodec::Error::None)
        return;
    m_packageBoard = header.boardId;
    const FirmwarePackageCodec::Body body = FirmwarePackageCodec::readText(package, header);
    if (body.error == FirmwarePackageCodec::Error::None)
        m_packageImageSize = body.imageSize;
}

QString UpdateEngine::packageName() const
{
    return m_packageName.isEmpty() ? QFileInfo(m_file).fileName() : m_packageName;
}

bool UpdateEngine::refusedForSpace()
{
    // Without a status or an image size there is nothing to compare, and the worker's verdict
    // stands.
    if (!m_hasStatus || m_packageImageSize <= 0)
        return false;
    if (FirmwarePackageCodec::excessOver(m_packageImageSize, m_status.space) == 0)
        return false;
    // checkEnded() reads this flag right after the call, which turns a check the worker passed
    // into a Refused outcome.
    m_packageRefused = true;
    m_what = tr("the image of %1 is %2 bytes, the device has room for %3 bytes")
                 .arg(packageName())
                 .arg(m_packageImageSize)
                 .arg(m_status.space);
    m_messages.append(m_what);
    return true;
}

void UpdateEngine::flash()
{
    // Set before the command is sent: onInfo() and onProgress() take reports as signs of an erase
    // or a write only while this is true.
    m_flashing = true;
    m_runner->exec(zarada_worker::Flash, fileParams(m_file));
}

void UpdateEngine::decline()
{
    finish(UpdateOutcome::Kind::Cancelled);
}

void UpdateEngine::reboot(RebootKind kind)
{
    // The result signal carries just the command and its success, so the kind is kept here for
    // rebootEnded().
    m_rebootKind = kind;
    if (kind == RebootKind::LaunchFirmware)
        setPhase(UpdatePhase::Launching);
    m_runner->exec(zarada_worker::Reboot, QVariantMap{{QStringLiteral("mode"), int(kind)}});
}

void UpdateEngine::eraseConfigStorage()
{
    m_runner->exec(zarada_worker::EraseEEPROM);
}

void UpdateEngine::run(const QString &file, bool launch)
{
    m_auto = true;
    m_launch = launch;
    // Opened before the search, so stop() is accepted from the first pause on and the recorded
    // duration includes the search.
    beginAttempt(file);
    search();
}

void UpdateEngine::stop()
{
    // Without an open attempt there is nothing to stop, and a repeated call sends no second
    // request.
    if (!m_attemptOpen || m_stopRequested)
        return;
    m_stopRequested = true;
    // Commands before the flash touch nothing: the sequence ends after the
    // running one. The flash itself is told to stop at its next step.
    m_runner->requestStop();
}

void UpdateEngine::shutdown()
{
    m_attemptTimer.stop();
    m_searching = false;
    if (!m_runner)
        return;
    // Disconnected before the abort, so that results it may cause do not start further commands on
    // an engine that is ending.
    disconnect(m_runner, nullptr, this, nullptr);
    m_runner->abort();
}

void UpdateEngine::beginAttempt(const QString &file)
{
    // Resets what belongs to one attempt. The device name, description and status stay, because
    // they describe the connected bootloader and, step by step, were read before the attempt
    // opened. The elapsed clock gives the duration; m_started gives the date, in UTC, for the
    // record.
    m_attemptOpen = true;
    m_stopRequested = false;
    m_file = file;
    m_packageText.clear();
    m_packageRefused = false;
    m_eraseBegan = false;
    m_writeBegan = false;
    m_written = false;
    m_messages.clear();
    m_failureStep.clear();
    m_failureCause.clear();
    m_setupFailure.clear();
    m_what.clear();
    m_clock.start();
    m_started = QDateTime::currentDateTimeUtc();
}

bool UpdateEngine::stoppedHere()
{
    // Step by step this answers false even after a stop; there the check and flash handlers turn
    // the stop into a Cancelled outcome when their command fails.
    if (!m_auto || !m_stopRequested)
        return false;
    finish(UpdateOutcome::Kind::Cancelled);
    return true;
}

void UpdateEngine::onResult(int command, bool success)
{
    switch (command) {
    case zarada_worker::Setup:
        setupEnded(success);
        return;
    case zarada_worker::Status:
        statusEnded(success);
        return;
    case zarada_worker::Info:
        infoEnded(success);
        return;
    case zarada_worker::CheckFW:
        checkEnded(success);
        return;
    case zarada_worker::Flash:
        flashCommandEnded(success);
        return;
    case zarada_worker::EraseEEPROM:
        emit configStorageErased(success);
        return;
    case zarada_worker::Reboot:
        rebootEnded(success);
        return;
    default:
        return;
    }
}

void UpdateEngine::setupEnded(bool success)
{
    if (!m_searching)
        return;
    if (success) {
        m_attemptTimer.stop();
        if (!stoppedHere())
            m_runner->exec(zarada_worker::Status);
        return;
    }
    // Copied because attempt() clears the failure fields. Each failed Setup overwrites it, and one
    // without a cause empties it, which lets searchEnded() report NotFound.
    m_setupFailure = m_failureCause.isEmpty() ? QString() : failureSentence();
    ++m_attempts;
    emit searchAttemptFailed(m_attempts);
    // Counted before the test: with searchAttempts at 3, the third failure makes m_attempts 3 and
    // ends the search without another pause. The signal above comes first, so a slot can cancel
    // here as well.
    if (m_attempts >= m_timing.searchAttempts || m_searchCancelled)
        searchEnded();
    else
        m_attemptTimer.start();
}

void UpdateEngine::statusEnded(bool success)
{
    if (!m_searching)
        return;
    // A failed Status ends the search at once; attempts left over are not used, since they are for
    // Setup.
    if (!success) {
        searchEnded();
        return;
    }
    if (stoppedHere())
        return;
    // Sent before connected() goes out, so a command that a slot sends in reply is requested after
    // Info.
    m_runner->exec(zarada_worker::Info);
    emit connected(m_status);
}

void UpdateEngine::infoEnded(bool success)
{
    if (!m_searching)
        return;
    m_searching = false;
    // In a run the phase stays at Searching until the check begins, so no Idle shows between two
    // steps of one sequence.
    if (!m_auto)
        setPhase(UpdatePhase::Idle);
    emit ready();
    if (!m_auto || stoppedHere())
        return;
    // Without its description the tool cannot tell this bootloader answers
    // at all: the same as not finding it.
    if (!success)
        finish(UpdateOutcome::Kind::NotFound);
    else
        checkPackage(m_file);
}

void UpdateEngine::checkEnded(bool success)
{
    // The space is compared only when the worker accepted the package. The call may set
    // m_packageRefused, which the choice of outcome below depends on.
    if (!success || refusedForSpace()) {
        emit packageRefused();
        // Only the package's own fault is a refusal; a link that failed
        // during the check is a failure, with nothing erased.
        finish(m_stopRequested    ? UpdateOutcome::Kind::Cancelled
               : m_packageRefused ? UpdateOutcome::Kind::Refused
                                  : UpdateOutcome::Kind::Failed);
        return;
    }
    emit packageAccepted(m_packageText);
    // Step by step the attempt stays open here, lock included, until flash() or decline(). In a
    // run the stop is tested after the signal, so a slot that calls stop() still prevents the
    // erase.
    if (m_auto && !stoppedHere())
        flash();
}

void UpdateEngine::flashCommandEnded(bool success)
{
    m_flashing = false;
    if (success) {
        // Set before outcome() is called, which reads it to report the device as Written.
        m_written = true;
        const UpdateOutcome written = outcome(UpdateOutcome::Kind::Done);
        // With a launch to follow, this reports the write alone; updateFinished() waits for the
        // reboot's result.
        emit flashEnded(written);
        // A stop that came too late to matter: the image is complete.
        if (m_auto && m_launch)
            reboot(RebootKind::LaunchFirmware);
        else
            finish(UpdateOutcome::Kind::Done);
        return;
    }
    // A stop outranks the other reasons. Refused implies an untouched device, so once the erase
    // has begun the same failure counts as Failed.
    UpdateOutcome::Kind kind = UpdateOutcome::Kind::Failed;
    if (m_stopRequested)
        kind = UpdateOutcome::Kind::Cancelled;
    else if (m_packageRefused && !m_eraseBegan)
        kind = UpdateOutcome::Kind::Refused;
    emit flashEnded(outcome(kind));
    finish(kind);
}

void UpdateEngine::rebootEnded(bool success)
{
    // Copied because a slot may call reboot() again and change the member before the timer's
    // lambda runs.
    const RebootKind kind = m_rebootKind;
    if (!success) {
        emit rebootFailed(kind);
        // The image is complete by now, so this attempt ends as Failed with the device state
        // Written.
        if (m_auto)
            finish(UpdateOutcome::Kind::Failed);
        return;
    }
    emit rebootRequested(kind);
    // The device's own restart time: a coarse timer may end it early.
    QTimer::singleShot(qMax(0, m_timing.rebootSettleMs), Qt::PreciseTimer, this,
                       [this, kind] { emit rebootSettled(kind); });
    // The timer above fires from the event loop, so updateFinished() goes out ahead of
    // rebootSettled() even with a settle time of 0.
    if (m_auto)
        finish(UpdateOutcome::Kind::Done);
}

void UpdateEngine::onInfo(int type, const QVariant &data)
{
    switch (type) {
    case zarada_worker::ISerial:
        m_deviceName = textOf(data);
        emit deviceFound(m_deviceName);
        return;
    case zarada_worker::INotify:
        emit notice(textOf(data));
        return;
    case zarada_worker::IStatus:
        // IStatus arrives in two forms, the DFUStatus record or a phase text. Strings are ruled
        // out by type, so a text cannot overwrite the stored status.
        if (data.canConvert<DFUStatus>() && data.userType() != QMetaType::QString) {
            m_status = data.value<DFUStatus>();
            m_hasStatus = true;
            return;
        }
        // A flash announces its erase first: from here on the old firmware
        // is going.
        if (m_flashing && !m_eraseBegan) {
            // Set at the announcement, not at proof of an erase: a failure from here on reports
            // the old firmware as gone, the cautious reading.
            m_eraseBegan = true;
            setPhase(UpdatePhase::Erasing);
        }
        emit notice(textOf(data));
        return;
    case zarada_worker::IDescr:
        m_description = textOf(data);
        emit descriptionRead(m_description);
        return;
    case zarada_worker::IDfuDescr:
        m_packageText = textOf(data);
        emit packageOpened(m_packageText);
        return;
    case zarada_worker::IFailure: {
        const QStringList parts = data.toStringList();
        // value() gives an empty string for a missing entry, so a short or empty list is accepted.
        m_failureStep = parts.value(0);
        m_failureCause = parts.value(1);
        return;
    }
    default:
        return;
    }
}

void UpdateEngine::onError(int code, const QVariant &data)
{
    const QString text = textOf(data);
    // Before the erase, ERR_DFU marks the package as at fault; after it, the flag is left alone
    // and the failure is an ordinary one.
    if (code == zarada_worker::ERR_DFU && !m_eraseBegan)
        m_packageRefused = true;
    // A fallback from the bulk interface to reports is not the update's
    // failure. A failed erase comes without words of the worker's.
    if (m_attemptOpen && code == zarada_worker::ERR_ERASE && text.isEmpty())
        m_messages.append(tr("the bootloader could not erase"));
    else if (m_attemptOpen && code != zarada_worker::ERR_COMM_NONF && !text.isEmpty())
        m_messages.append(text);
    // Sent for every code, including those kept out of m_messages, so a front end can still show
    // them.
    emit error(zarada_worker::Errors(code), text);
}

void UpdateEngine::onProgress(int percent)
{
    // A negative percentage means waiting, 0 that writing is about to start. For -1, 0, 3 the
    // phases are Erasing, Writing, Writing, and m_writeBegan is set at 3; a failure after the 0 is
    // therefore not yet PartlyWritten.
    if (m_flashing) {
        if (percent < 0 && m_phase != UpdatePhase::Erasing) {
            setPhase(UpdatePhase::Erasing);
        } else if (percent >= 0) {
            setPhase(UpdatePhase::Writing);
            if (percent > 0)
                m_writeBegan = true;
        }
    }
    emit progress(percent);
}

void UpdateEngine::finish(UpdateOutcome::Kind kind)
{
    // The guard that keeps updateFinished() to one per attempt: later calls, such as decline()
    // after the end, do nothing.
    if (!m_attemptOpen)
        return;
    m_attemptOpen = false;
    m_auto = false;
    // Released before updateFinished() is sent, so a slot can start the next update of the same
    // device straight away.
    m_deviceLock.reset();
    setPhase(kind == UpdateOutcome::Kind::Done ? UpdatePhase::Done : UpdatePhase::Idle);
    // Built once, so the history and the signal carry the same result.
    const UpdateOutcome result = outcome(kind);
    recordAttempt(result);
    emit updateFinished(result);
}

QString UpdateEngine::deviceKey() const
{
    if (m_target.mode == zarada_runner::USB)
        return m_deviceName.isEmpty() ? m_target.device : m_deviceName;
    // "0x5:identity": the address the device answered at, on the port
    // under its listed name (a path and a name are one port).
    bool ok = false;
    // The part before the colon is read as hexadecimal: "0x1f:identity" gives 31, and the key ends
    // in "@31". If it does not parse, the target's configured address is used.
    const int address = m_deviceName.section(QLatin1Char(':'), 0, 0).toInt(&ok, 16);
    return QStringLiteral("%1@%2")
        .arg(zarada_uart_worker::listedPortName(m_target.port))
        .arg(ok ? address : m_target.address);
}

bool UpdateEngine::lockDevice()
{
    // The user's runtime folder, shared by all of the user's programs; read
    // here rather than through QStandardPaths, which prints a warning of its
    // own where it is not set (a bare SSH session), and then the system's
    // temporary folder is the place every process still agrees on.
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::tempPath();
    QString name = deviceKey();
    // The key becomes part of a file name, where a slash would act as a folder separator.
    // "ttyUSB0@5" turns into "ttyUSB0_5", and the file into "vorlan2-update-ttyUSB0_5.lock".
    for (QChar &c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    m_deviceLock = std::make_unique<QLockFile>(
        QDir(folder).filePath(QStringLiteral("vorlan2-update-%1.lock").arg(name)));
    // An update may take long: only a holder that is gone makes a lock stale.
    m_deviceLock->setStaleLockTime(0);
    // A timeout of 0 gives the answer at once instead of waiting for the holder while the caller
    // is blocked.
    if (m_deviceLock->tryLock(0))
        return true;
    qint64 pid = 0;
    QString host;
    QString program;
    QString text;
    // LockFailedError means that someone holds the lock. Other errors, or a holder whose details
    // cannot be read, lead to the second text.
    if (m_deviceLock->error() == QLockFile::LockFailedError &&
        m_deviceLock->getLockInfo(&pid, &host, &program))
        text = tr("the device %1 is being updated by another program (%2, process %3 on %4); "
                  "try again when it has finished")
                   .arg(deviceKey(), program)
                   .arg(pid)
                   .arg(host);
    else
        text = tr("the device %1 cannot be reserved for the update (%2 cannot be written)")
                   .arg(deviceKey(), folder);
    m_deviceLock.reset();
    m_what = text;
    // Appended by hand because the signal below is the engine's own and does not pass through
    // onError(), which collects the worker's messages.
    m_messages.append(text);
    emit error(zarada_worker::ERR_COMM, text);
    return false;
}

void UpdateEngine::recordAttempt(const UpdateOutcome &outcome)
{
    if (!m_history)
        return;
    QString why;
    // takeFirstFailure() is reached only when append() has failed. It counts per history, so
    // engines sharing one give a single warning between them, and the update's outcome is
    // unaffected.
    if (!m_history->append(record(outcome), &why) && m_history->takeFirstFailure())
        emit historyUnwritable(
            tr("The update history %1 cannot be written (%2); updates go on without it.")
                .arg(m_history->path(), why));
}

UpdateRecord UpdateEngine::record(const UpdateOutcome &outcome) const
{
    UpdateRecord r;
    r.time = m_started;
    r.durationMs = elapsedMs();
    if (m_target.mode == zarada_runner::USB) {
        r.transport = QStringLiteral("usb");
        const QString name = m_deviceName.isEmpty() ? m_target.device : m_deviceName;
        // Drops the first two fields and keeps the rest, colons included: "a:b:c:d" gives "c:d",
        // and a name with fewer than three fields gives an empty device.
        r.device = name.section(QLatin1Char(':'), 2);
    } else {
        r.transport = QStringLiteral("rs485");
        // The worker names the device "0x<address>:<identity>".
        bool ok = false;
        const uint address = m_deviceName.section(QLatin1Char(':'), 0, 0).toUInt(&ok, 16);
        // Three choices in order: the address the device answered with, the configured one if it
        // is not negative, then the port alone. The port is written as given, unlike in
        // deviceKey().
        r.device = ok ? QStringLiteral("%1@%2").arg(m_target.port).arg(address)
                   : m_target.address >= 0
                       ? QStringLiteral("%1@%2").arg(m_target.port).arg(m_target.address)
                       : m_target.port;
    }
    r.hasBoard = m_hasStatus;
    r.board = m_status.boardId;
    r.firmwareBefore = m_target.firmwareBefore;
    // Filled in only for a successful outcome; otherwise r.text alone tells what the package
    // contained.
    if (outcome.ok())
        r.firmwareAfter = m_packageText;
    r.file = packageName();
    r.text = m_packageText;
    r.outcome = UpdateOutcome::kindName(outcome.kind);
    r.state = UpdateOutcome::stateName(outcome.state);
    r.message = outcome.message();
    // What the package is, for the record: its image size and the hash of
    // the whole file (what sha256sum prints). Only a regular file is read.
    QFile file(m_file);
    // The file is read again here, at the end of the attempt, so size and hash describe it as it
    // is now, even when the search failed and no check took place.
    if (QFileInfo(m_file).isFile() && file.open(QIODevice::ReadOnly)) {
        const FirmwarePackageCodec::Header header = FirmwarePackageCodec::readHeader(file);
        if (header.error == FirmwarePackageCodec::Error::None) {
            const FirmwarePackageCodec::Body body = FirmwarePackageCodec::readText(file, header);
            if (body.error == FirmwarePackageCodec::Error::None)
                r.imageSize = body.imageSize;
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Reading the header moved the position; without the seek the hash would miss the start of
        // the file.
        if (file.seek(0) && hash.addData(&file))
            r.sha256 = QString::fromLatin1(hash.result().toHex());
    }
    return r;
}

QString UpdateEngine::failureSentence() const
{
    // Without a cause the result is empty even if the step is known, and without a step it is the
    // cause alone. Step "open" with cause "busy" gives "open: busy".
    if (m_failureCause.isEmpty() || m_failureStep.isEmpty())
        return m_failureCause;
    return tr("%1: %2").arg(m_failureStep, m_failureCause);
}

void UpdateEngine::setPhase(UpdatePhase phase)
{
    // Lets onProgress() set Writing at each percentage while listeners hear of the change once.
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged(phase);
}

UpdateOutcome UpdateEngine::outcome(UpdateOutcome::Kind kind) const
{
    UpdateOutcome result;
    result.kind = kind;
    result.messages = m_messages;
    // The engine's own reason comes first, then the worker's. Done gets no worker reason, so an
    // error that was overcome on the way does not appear as the cause of a success.
    if (!m_what.isEmpty())
        result.what = m_what;
    else if (kind == UpdateOutcome::Kind::Refused)
        result.what = m_failureCause; // the package's fault, whatever the step
    else if (kind != UpdateOutcome::Kind::Done)
        result.what = failureSentence();
    // The flags add up during a flash, so the furthest stage is tested first; testing m_eraseBegan
    // first would report a finished image as Erased. With none set, the state keeps its default.
    if (m_written)
        result.state = UpdateOutcome::DeviceState::Written;
    else if (m_writeBegan)
        result.state = UpdateOutcome::DeviceState::PartlyWritten;
    else if (m_eraseBegan)
        result.state = UpdateOutcome::DeviceState::Erased;
    return result;
}
