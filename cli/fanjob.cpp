/*
 * Runs one command on one device as a chain of link signals, with m_result filled step by step
 * along the way. start() opens the port, onIdentified() sends the request that belongs to the
 * action, and the replies arrive in the handlers connected by the constructor. A write has a
 * second leg: m_verifying is set and the curve is read back for comparison. Success, refusal,
 * silence and interruption all end in finish(), which emits done() once. For a write, setCurve()
 * has to come before start().
 */
#include "fanjob.h"

#include "serialaccesscheck.h"
#include "toollimits.h"

#include <QMetaObject>

// Built where the command runs, then moved to the job's thread: the link is
// a child, so that its port and timers move along.
FanJob::FanJob(const FanTarget &target, Action action, QObject *parent)
    : QObject(parent), m_link(this), m_action(action)
{
    m_link.setTiming(ToolLimits::fanTiming());
    m_result.target = target;
    connect(&m_link, &FanLink::identified, this, &FanJob::onIdentified);
    connect(&m_link, &FanLink::stateChanged, this, &FanJob::onStateChanged);
    connect(&m_link, &FanLink::maxSpeedRead, this, [this](quint32 rpm) {
        m_result.hasMaxSpeed = true;
        m_result.maxSpeed = rpm;
    });
    connect(&m_link, &FanLink::currentSpeedRead, this, [this](quint32 rpm) {
        m_result.hasCurrentSpeed = true;
        m_result.currentSpeed = rpm;
    });
    connect(&m_link, &FanLink::boardStatusRead, this,
            [this](const FanProtocol::BoardStatus &status) {
                m_result.hasBoardStatus = true;
                m_result.boardStatus = status;
            });
    connect(&m_link, &FanLink::readStarted, this, [this] {
        // During a verification the "verify" phase has already been announced, so the read behind
        // it is not reported as a "read" of its own.
        if (!m_verifying)
            emit progress(m_result.target.label, QStringLiteral("read"), -1);
    });
    connect(&m_link, &FanLink::curveRead, this, &FanJob::onCurveRead);
    connect(&m_link, &FanLink::readFailed, this,
            [this](const QString &reason) { finish(Failed, reason); });
    connect(&m_link, &FanLink::writeProgress, this, [this](int done, int total) {
        // An integer percentage, rounded down: 3 of 8 gives 37. A total of 0 counts as complete
        // and avoids a division by zero.
        emit progress(m_result.target.label, QStringLiteral("write"),
                      total ? done * 100 / total : 100);
    });
    // A finished write is not yet a result. From here m_verifying makes onCurveRead() compare
    // instead of just store, keeps stop() from cutting in, and changes the text of onLinkLost().
    connect(&m_link, &FanLink::curveWritten, this, [this] {
        // The device's own records, read back: what it will follow.
        m_verifying = true;
        emit progress(m_result.target.label, QStringLiteral("verify"), -1);
        if (!m_link.readCurve())
            finish(Failed, tr("The curve was written, but could not be read back"));
    });
    connect(&m_link, &FanLink::factoryResetFinished, this, [this](bool confirmed) {
        if (confirmed)
            finish(Done);
        else
            finish(Failed, tr("The device did not confirm the factory reset"));
    });
    connect(&m_link, &FanLink::notResponding, this,
            [this](bool incomplete) { onLinkLost(incomplete, false); });
    connect(&m_link, &FanLink::disconnected, this,
            [this](bool incomplete) { onLinkLost(incomplete, true); });
}

// The copies serve twice: onIdentified() sends them, and onCurveRead() compares points and flags
// with what the device returns. They must stay unchanged until the job is done.
void FanJob::setCurve(const QVector<CurvePoint> &points,
                      const QVector<SplineCoefficients> &segments, int flags)
{
    m_points = points;
    m_segments = segments;
    m_flags = flags;
}

// Worked out from the stored identification at each call, so it means something only after
// onIdentified() has filled that in.
FanLink::FirmwareVerdict FanJob::Result::verdict() const
{
    return FanLink::firmwareVerdict(identification.version);
}

void FanJob::start()
{
    QString error;
    QSerialPort::SerialPortError portError = QSerialPort::NoError;
    // A listed port is opened where the listing found it: every job of
    // --all would otherwise list the ports again.
    const bool open = m_result.target.listed
                          ? m_link.openListed(m_result.target.systemLocation, &error, &portError)
                          : m_link.open(m_result.target.portName, &error, &portError);
    if (open)
        return;
    // Why, in the words (and with the fix) the window uses.
    if (!m_result.target.systemLocation.isEmpty())
        error = SerialAccessDiagnosis::diagnose(
                    m_result.target.portName, portError,
                    SerialAccessDiagnosis::inspect(m_result.target.systemLocation))
                    .text();
    // Queued, so that done() is emitted from the event loop after start() has returned, as with
    // the other outcomes. Until then the job still counts as pending; if stop() finishes it first,
    // finish() drops this later NoAccess.
    QMetaObject::invokeMethod(
        this, [this, error] { finish(NoAccess, error); }, Qt::QueuedConnection);
}

void FanJob::stop()
{
    if (isDone())
        return;
    // Returns without an outcome: the job runs on and reports its own result through done().
    // During the verification the curve is already in the device, and the comparison still tells
    // whether it arrived intact.
    if (m_link.isBusyWriting() || m_verifying)
        return;
    m_link.close();
    finish(Interrupted);
}

void FanJob::onIdentified(const FanProtocol::Identification &identification)
{
    // Stored before verdict() is called, which reads it from the result. It also lets a TooOld
    // result tell which firmware was found.
    m_result.identification = identification;
    const FanLink::FirmwareVerdict verdict = m_result.verdict();
    if (verdict == FanLink::FirmwareVerdict::TooOld) {
        finish(TooOld, tr("Firmware %1 is too old for this program: update it with \"flash\".")
                           .arg(identification.versionText));
        return;
    }
    // Stays false unless the link accepts the request. Without that, no reply would ever end the
    // job, so the refusal is turned into a failure below.
    bool sent = false;
    switch (m_action) {
    case Status:
        sent = m_link.pollStatus();
        break;
    case Read:
        sent = m_link.readCurve();
        break;
    case Write:
        emit progress(m_result.target.label, QStringLiteral("write"), 0);
        sent = m_link.writeCurve(m_points, m_segments, m_flags);
        break;
    case Reset:
        // A firmware that reports no version is let through as well; whether the reset worked is
        // then decided by the device's confirmation.
        if (verdict != FanLink::FirmwareVerdict::FactoryResetAvailable &&
            verdict != FanLink::FirmwareVerdict::NoVersion) {
            finish(Failed, tr("Firmware %1 has no factory reset; it came with 3.2.")
                               .arg(identification.versionText));
            return;
        }
        emit progress(m_result.target.label, QStringLiteral("reset"), -1);
        sent = m_link.factoryReset();
        break;
    }
    if (!sent)
        finish(Failed, tr("The link refused the command"));
}

// Matters only to Status, whose values come in through separate signals. An idle link counts as
// the end only if at least one value has arrived, so idling before the first reply does not finish
// the job with an empty result.
void FanJob::onStateChanged(FanLink::State state)
{
    // The status poll ends with the current speed's reply.
    if (m_action == Status && state == FanLink::S_Idle && !isDone() &&
        (m_result.hasMaxSpeed || m_result.hasCurrentSpeed || m_result.hasBoardStatus))
        finish(Done);
}

void FanJob::onCurveRead(const QVector<CurvePoint> &points, int flags)
{
    // Stored before any comparison, so a result that failed on a difference still carries what the
    // device returned. For a plain read, flags of -1 are passed on and the job still ends as Done.
    m_result.readPoints = points;
    m_result.readFlags = flags;
    if (!m_verifying) {
        finish(Done);
        return;
    }
    // A record's point is its duty and its constant term rounded down: the
    // point as it was written.
    if (points != m_points)
        finish(Failed, tr("The curve read back differs from the one written (%1 points read, "
                          "%2 written)")
                           .arg(points.size())
                           .arg(m_points.size()));
    else if (flags != m_flags)
        finish(
            Failed,
            tr("The flags read back (%1) differ from those written (%2)").arg(flags).arg(m_flags));
    else
        finish(Done);
}

// An incomplete curve takes precedence over the verification note, since it is the case where the
// user has to act. Both kinds of loss give NoReply and differ only in the text.
void FanJob::onLinkLost(bool curveIncomplete, bool vanished)
{
    QString text = vanished ? tr("The device was disconnected") : tr("The device does not respond");
    if (curveIncomplete)
        text += QStringLiteral("; ") +
                tr("its curve was erased and not completely written: write it again");
    else if (m_verifying)
        text += QStringLiteral("; ") + tr("the curve was written, the read-back did not finish");
    finish(NoReply, text);
}

void FanJob::finish(Outcome outcome, const QString &error)
{
    // The first outcome wins. Several signals can lead here for one job, and later ones must not
    // overwrite the result or emit done() again.
    if (isDone())
        return;
    // Set before the link is closed: a signal raised by closing then finds isDone() true and
    // changes nothing.
    m_result.outcome = outcome;
    m_result.error = error;
    m_link.close();
    emit done(m_result);
}
