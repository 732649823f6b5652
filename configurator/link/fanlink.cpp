#include "fanlink.h"

#include "serialportio.h"

#include <QVariantHash>

// Port and timers are children: a link moved to another thread takes them along.
FanLink::FanLink(QObject *parent)
    : QObject(parent), m_port(this), m_pollTimer(this), m_replyTimer(this)
{
    qRegisterMetaType<FanLink::State>();
    qRegisterMetaType<FanProtocol::Identification>();
    qRegisterMetaType<FanProtocol::BoardStatus>();
    qRegisterMetaType<CurvePoint>();
    qRegisterMetaType<QVector<CurvePoint>>();

    m_replyTimer.setSingleShot(true);
    m_replyTimer.setInterval(m_timing.firstIdentifyTimeoutMs);
    connect(&m_replyTimer, &QTimer::timeout, this, &FanLink::onReplyTimeout, Qt::DirectConnection);

    m_pollTimer.setSingleShot(false);
    m_pollTimer.setInterval(m_timing.pollIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &FanLink::pollStatus);

    connect(&m_port, &QSerialPort::errorOccurred, this, &FanLink::onPortError);
    connect(&m_port, &QSerialPort::readyRead, this, &FanLink::onReadyRead);
}

FanLink::~FanLink()
{
    // Closing from here must not reach the signal handlers of a half-destroyed owner.
    m_port.disconnect(this);
    m_replyTimer.stop();
}

FanLink::FirmwareVerdict FanLink::firmwareVerdict(const QVersionNumber &version)
{
    if (version.isNull())
        return FirmwareVerdict::NoVersion;
    if (version < QVersionNumber(2, 0))
        return FirmwareVerdict::TooOld;
    if (version == QVersionNumber(3, 1))
        return FirmwareVerdict::UpdateOffered;
    if (version >= QVersionNumber(3, 2))
        return FirmwareVerdict::FactoryResetAvailable;
    return FirmwareVerdict::Supported;
}

bool FanLink::open(const QString &portName, QString *error, QSerialPort::SerialPortError *portError)
{
    close();
    m_port.clearError();
    if (!openSerialPort(portName, SerialPortSettings(), m_port))
        return refuseOpen(portName, error, portError);
    begin();
    return true;
}

bool FanLink::openListed(const QString &systemLocation, QString *error,
                         QSerialPort::SerialPortError *portError)
{
    close();
    m_port.clearError();
    m_port.setPortName(systemLocation);
    // The line of every fan link: the defaults of an empty parameter set.
    applySerialPortSettings(SerialPortSettings(), m_port);
    if (!m_port.open(QIODevice::ReadWrite))
        return refuseOpen(m_port.portName(), error, portError);
    begin();
    return true;
}

bool FanLink::refuseOpen(const QString &portName, QString *error,
                         QSerialPort::SerialPortError *portError)
{
    if (portError)
        *portError = m_port.error();
    if (error) {
        *error = m_port.error() == QSerialPort::NoError
                     ? tr("Port %1 is not available").arg(portName)
                     : tr("Cannot open %1: %2").arg(portName, m_port.errorString());
    }
    return false;
}

void FanLink::begin()
{
    // Bytes left over from an earlier link would glue onto the first reply.
    m_rxBuffer.clear();
    m_identification = FanProtocol::Identification();
    setState(S_Connecting);
    // 2000 ms before the first identification of this link object, the
    // interval set last (normally 500 ms) afterwards.
    m_replyTimer.start();
    sendCommand(FanProtocol::identifyCommand());
}

void FanLink::close()
{
    m_pollTimer.stop();
    m_replyTimer.stop();
    if (m_port.isOpen())
        m_port.close();
    m_rxBuffer.clear();
    setState(S_NotConnected);
}

bool FanLink::isOpen() const
{
    return m_port.isOpen();
}

QString FanLink::portName() const
{
    return m_port.portName();
}

void FanLink::setTiming(const Timing &timing)
{
    m_timing = timing;
    m_pollTimer.setInterval(m_timing.pollIntervalMs);
    setReplyWait(m_replyWait);
}

void FanLink::setReplyWait(ReplyWait wait)
{
    m_replyWait = wait;
    switch (wait) {
    case ReplyWait::FirstIdentify:
        m_replyTimer.setInterval(m_timing.firstIdentifyTimeoutMs);
        break;
    case ReplyWait::Reply:
        m_replyTimer.setInterval(m_timing.replyTimeoutMs);
        break;
    case ReplyWait::SlowReply:
        m_replyTimer.setInterval(m_timing.slowReplyTimeoutMs);
        break;
    }
}

bool FanLink::isBusyWriting() const
{
    return m_state == S_WriteConfig || m_state == S_FactRst;
}

void FanLink::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

bool FanLink::pollStatus()
{
    // A poll overrides the state; it must not abandon a write or a reset.
    if (!m_port.isOpen() || isBusyWriting())
        return false;
    setState(S_ReadStatus);
    sendCommand(FanProtocol::statusPollCommand());
    return true;
}

void FanLink::startPolling()
{
    if (m_pollTimer.isActive())
        return;
    pollStatus();
    m_pollTimer.start();
}

void FanLink::stopPolling()
{
    m_pollTimer.stop();
}

bool FanLink::mayTakeOver() const
{
    // A poll or a read in progress is overridden: their late replies no
    // longer answer the command sent last and are ignored.
    return m_port.isOpen() &&
           (m_state == S_Idle || m_state == S_ReadStatus || m_state == S_ReadConfig);
}

bool FanLink::readCurve()
{
    if (!mayTakeOver())
        return false;
    setState(S_ReadConfig);
    sendCommand(FanProtocol::readFlagsCommand());
    return true;
}

bool FanLink::writeCurve(const QVector<CurvePoint> &points,
                         const QVector<SplineCoefficients> &segments, int flags)
{
    if (!mayTakeOver() || points.size() != segments.size() ||
        segments.size() > FanProtocol::kMaxRecords)
        return false;
    m_writtenPoints = points;
    m_writtenSegments = segments;
    setState(S_WriteConfig);
    sendCommand(FanProtocol::writeFlagsCommand(flags));
    return true;
}

bool FanLink::factoryReset()
{
    if (!mayTakeOver())
        return false;
    setState(S_FactRst);
    setReplyWait(ReplyWait::SlowReply);
    sendCommand(FanProtocol::factoryResetCommand());
    return true;
}

bool FanLink::enterBootloader()
{
    if (!m_port.isOpen() || isBusyWriting())
        return false;
    sendCommand(FanProtocol::bootloaderCommand());
    // No reply comes: the device restarts. Left open, the link would take the
    // device's departure for a lost link.
    close();
    return true;
}

void FanLink::sendCommand(const QByteArray &command)
{
    if (m_state != S_Connecting && !command.isEmpty()) {
        m_awaitedReply = FanProtocol::expectedReply(command);
        m_replyTimer.start();
    }
    m_port.write(command + '\n');
    m_port.flush();
}

void FanLink::onReadyRead()
{
    for (;;) {
        const QByteArray chunk = m_port.readAll();
        if (chunk.isEmpty())
            return;
        m_rxBuffer.append(chunk);
        QByteArray line;
        // A handler may close the link; the rest of the buffer is then gone.
        while (m_rxBuffer.takeLine(&line))
            processLine(line);
        if (!m_port.isOpen())
            return;
    }
}

void FanLink::processLine(const QByteArray &line)
{
    using FanProtocol::ReplyKind;
    const ReplyKind kind = FanProtocol::replyKind(line);
    if (kind == ReplyKind::Other)
        return;
    const QByteArray payload = line.mid(1);
    // Only an answer to the command sent last: the identification is awaited
    // in S_Connecting, every other command named its reply when it went out.
    const bool answersLastCommand = m_state != S_Connecting && kind == m_awaitedReply;
    if (answersLastCommand)
        m_replyTimer.stop();

    switch (kind) {
    case ReplyKind::Identification:
        if (m_state == S_Connecting)
            handleIdentification(payload);
        break;
    case ReplyKind::MaxSpeed: {
        const FanProtocol::Number rpm = FanProtocol::parseSpeed(payload);
        if (rpm.ok)
            emit maxSpeedRead(rpm.value);
        break;
    }
    case ReplyKind::CurrentSpeed: {
        const FanProtocol::Number rpm = FanProtocol::parseSpeed(payload);
        if (rpm.ok)
            emit currentSpeedRead(rpm.value);
        if (m_state == S_ReadStatus)
            setState(S_Idle);
        break;
    }
    case ReplyKind::BoardStatus: {
        const FanProtocol::BoardStatus status = FanProtocol::parseBoardStatus(payload);
        if (status.ok)
            emit boardStatusRead(status);
        break;
    }
    case ReplyKind::Flags:
    case ReplyKind::RecordsBegun:
    case ReplyKind::RecordWritten:
    case ReplyKind::RecordsEnded:
    case ReplyKind::Record:
    case ReplyKind::FactoryReset:
        // A transfer moves on only on the reply to its own command. A line
        // that merely starts with a transfer letter (line noise, a late reply
        // of an earlier link) must not: an "A" before "A" was sent would
        // report a write done while the device holds half a curve.
        if (answersLastCommand)
            handleTransferReply(kind, line, payload);
        break;
    case ReplyKind::Other:
        break;
    }
}

void FanLink::handleTransferReply(FanProtocol::ReplyKind kind, const QByteArray &line,
                                  const QByteArray &payload)
{
    using FanProtocol::ReplyKind;
    switch (kind) {
    case ReplyKind::RecordsEnded:
        if (m_state == S_WriteConfig) {
            setState(S_Idle);
            emit curveWritten();
        }
        break;
    case ReplyKind::FactoryReset:
        if (m_state == S_FactRst)
            handleFactoryReset(line);
        break;
    case ReplyKind::RecordWritten:
        if (m_state == S_WriteConfig) {
            // The next record goes out before the front end shows this one:
            // the device works on it while the window repaints.
            const int done = m_transferIndex + 1;
            sendNextSegment();
            emit writeProgress(done, m_writtenSegments.size());
        }
        break;
    case ReplyKind::Flags:
        handleFlags(payload);
        break;
    case ReplyKind::RecordsBegun:
        if (m_state == S_WriteConfig) {
            setReplyWait(ReplyWait::Reply);
            m_transferIndex = -1;
            sendNextSegment();
        }
        break;
    case ReplyKind::Record:
        if (m_state == S_ReadConfig)
            handleRecord(payload);
        break;
    default:
        break;
    }
}

void FanLink::handleIdentification(const QByteArray &payload)
{
    m_identification = FanProtocol::parseIdentification(payload);
    m_replyTimer.stop();
    // A firmware too old to work with stays in S_Connecting: nothing is sent
    // to it, and the front end has it updated or gives up.
    if (firmwareVerdict(m_identification.version) != FirmwareVerdict::TooOld) {
        setReplyWait(ReplyWait::Reply);
        setState(S_Idle);
    }
    emit identified(m_identification);
}

void FanLink::handleFlags(const QByteArray &payload)
{
    // Flags that do not parse are not reported; the transfer goes on, since
    // this line did answer its "L".
    const FanProtocol::Number flags = FanProtocol::parseFlags(payload);
    if (flags.ok)
        emit flagsRead(int(flags.value));
    if (m_state == S_WriteConfig) {
        setReplyWait(ReplyWait::SlowReply);
        sendCommand(FanProtocol::beginRecordsCommand());
    } else if (m_state == S_ReadConfig) {
        m_readFlags = flags.ok ? int(flags.value) : -1;
        m_readPoints.clear();
        m_transferIndex = -1;
        emit readStarted();
        // A handler may have closed the link.
        if (m_state == S_ReadConfig)
            requestNextRecord();
    }
}

void FanLink::handleRecord(const QByteArray &payload)
{
    const FanProtocol::RecordReply record = FanProtocol::parseRecordReply(payload);
    if (record.kind == FanProtocol::RecordReply::End) {
        setState(S_Idle);
        emit curveRead(m_readPoints, m_readFlags);
        return;
    }
    if (record.kind == FanProtocol::RecordReply::Record && record.index == m_transferIndex) {
        m_readPoints.append(record.point);
        // Asked for before the front end shows this one: the device answers
        // while the window repaints.
        requestNextRecord();
        emit readProgress(m_readPoints.size(), record.point);
        return;
    }
    // The read ends here, with part of the device's curve: it must not pass
    // for the whole of it.
    setState(S_Idle);
    emit readFailed(tr("Invalid record received in place of record %1").arg(m_transferIndex));
}

void FanLink::handleFactoryReset(const QByteArray &line)
{
    setReplyWait(ReplyWait::Reply);
    setState(S_Idle);
    emit factoryResetFinished(FanProtocol::isFactoryResetConfirmation(line));
}

void FanLink::requestNextRecord()
{
    ++m_transferIndex;
    sendCommand(FanProtocol::readRecordCommand(m_transferIndex));
}

void FanLink::sendNextSegment()
{
    ++m_transferIndex;
    if (m_transferIndex >= m_writtenSegments.size()) {
        sendCommand(FanProtocol::endRecordsCommand());
        return;
    }
    sendCommand(FanProtocol::writeRecordCommand(m_transferIndex,
                                                m_writtenPoints.at(m_transferIndex).duty,
                                                m_writtenSegments.at(m_transferIndex)));
}

bool FanLink::curveMayBeIncomplete() const
{
    // From "W" (the device erases its records) to the "A" reply.
    return m_state == S_WriteConfig && m_awaitedReply != FanProtocol::ReplyKind::Flags;
}

void FanLink::onReplyTimeout()
{
    // The link is dropped before anyone hears of it: while a front end shows
    // its notice, the poll must not send to the silent device again and stack
    // a second notice on the first.
    const bool incomplete = curveMayBeIncomplete();
    close();
    emit notResponding(incomplete);
}

void FanLink::onPortError(QSerialPort::SerialPortError error)
{
    if (!isFatalPortError(error) || !m_port.isOpen())
        return;
    const bool incomplete = curveMayBeIncomplete();
    // The reply awaited from the vanished device will not come either; left
    // running, the reply timer would follow the drop with a "not responding".
    close();
    emit disconnected(incomplete);
}
