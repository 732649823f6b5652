#pragma once

#include "curvetypes.h"
#include "fanprotocol.h"
#include "linebuffer.h"

#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <QVector>
#include <QVersionNumber>

// The link to one fan emulator: opens its serial port, identifies it, polls
// its status and reads, writes and resets its curve, one command at a time.
// It asks the user nothing; what a firmware version means for the user is
// firmwareVerdict(), and every outcome is a signal. A front end (window or
// command line) decides what to say and what to do next.
//
// Every command but the identification is timed: a device that stays silent,
// or answers with another letter, ends the link with notResponding(). A fatal
// port error (unplug, read or write failure) ends it with disconnected().
// After either the port is closed and the state is S_NotConnected.
class FanLink : public QObject
{
    Q_OBJECT

public:
    enum State
    {
        S_NotConnected = 0,
        S_Connecting = 1, // port open, identification requested
        S_Idle = 2,
        S_ReadStatus = 3,
        S_ReadConfig = 4,
        S_WriteConfig = 5,
        S_FactRst = 6,
    };
    Q_ENUM(State)

    // What the identified firmware means for the user.
    enum class FirmwareVerdict
    {
        NoVersion,             // the identification carries no version: work with it
        TooOld,                // below 2.0: cannot be worked with, must be updated
        Supported,             // 2.0 to 3.0
        UpdateOffered,         // 3.1: works, but an update should be offered
        FactoryResetAvailable, // 3.2 and above: works, and knows the factory reset
    };
    Q_ENUM(FirmwareVerdict)
    static FirmwareVerdict firmwareVerdict(const QVersionNumber &version);

    static constexpr int kFirstIdentifyTimeoutMs = 2000;
    static constexpr int kReplyTimeoutMs = 500;
    // The device erases its flash before it answers "W" and a factory reset.
    static constexpr int kSlowReplyTimeoutMs = 10000;
    static constexpr int kPollIntervalMs = 2000;

    // The link's waits. The product runs on the defaults; a test that needs a
    // time-out elapsed, or a bench, shortens them rather than sit them out.
    struct Timing
    {
        int firstIdentifyTimeoutMs = kFirstIdentifyTimeoutMs;
        int replyTimeoutMs = kReplyTimeoutMs;
        int slowReplyTimeoutMs = kSlowReplyTimeoutMs;
        int pollIntervalMs = kPollIntervalMs;
    };

    explicit FanLink(QObject *parent = nullptr);
    ~FanLink() override;

    // Opens the port (115200 8N1) and sends the identification request; the
    // state becomes S_Connecting. An open link is closed first. On failure
    // returns false with a message in *error and the port's error in
    // *portError (both optional; NoError when the port is not listed).
    bool open(const QString &portName, QString *error = nullptr,
              QSerialPort::SerialPortError *portError = nullptr);
    // The same for a port its caller has just listed: opened at its system
    // location (/dev/ttyACM0) without asking the system for its ports again.
    // Each such query walks every serial device; with eight fans opened at
    // once, eight walks of eight devices cost more than the transfers.
    bool openListed(const QString &systemLocation, QString *error = nullptr,
                    QSerialPort::SerialPortError *portError = nullptr);
    // Drops the link without a word: timers stop, no link signal but
    // stateChanged() follows.
    void close();
    bool isOpen() const;
    QString portName() const;
    // Takes effect at once: a wait under way starts again with its new length.
    void setTiming(const Timing &timing);
    const Timing &timing() const { return m_timing; }
    State state() const { return m_state; }
    // The last identification received; empty before the first.
    FanProtocol::Identification identification() const { return m_identification; }
    // A write or a factory reset is under way: the device holds half a curve
    // (or is erasing) until it ends, so nothing else may use the link.
    bool isBusyWriting() const;
    bool isPolling() const { return m_pollTimer.isActive(); }

    // Sends one status poll ("t", "R" and "r"); refused (false) while the
    // link is closed or busy writing. A poll overrides a read in progress.
    bool pollStatus();
    // Polls now and then every Timing::pollIntervalMs, unless already polling.
    void startPolling();
    void stopPolling();

    // Each returns false, sending nothing, unless the link is open and idle or
    // merely polling or reading: those are overridden.
    bool readCurve();
    // Writes the flags, then one record per point. The link keeps its own copy
    // of the curve: the caller may change its own while the write runs.
    // Also refused when the two vectors differ in size or exceed
    // FanProtocol::kMaxRecords.
    bool writeCurve(const QVector<CurvePoint> &points, const QVector<SplineCoefficients> &segments,
                    int flags);
    bool factoryReset();
    // Sends the device to its bootloader and closes the link: the device
    // restarts and leaves the bus. No reply is awaited.
    bool enterBootloader();

signals:
    void stateChanged(FanLink::State state);
    // An identification was accepted. Unless its verdict is TooOld the link is
    // idle by now; with TooOld it stays in S_Connecting and does nothing more.
    void identified(const FanProtocol::Identification &identification);
    void maxSpeedRead(quint32 rpm);
    void currentSpeedRead(quint32 rpm);
    void boardStatusRead(const FanProtocol::BoardStatus &status);
    // A valid flags reply (bit 0 reverse polarity, bit 1 manual override),
    // during a read and during a write.
    void flagsRead(int flags);
    // The flags of a read have come; records follow.
    void readStarted();
    // One record accepted; `received` counts them from 1. The next one has
    // been asked for already.
    void readProgress(int received, const CurvePoint &point);
    // `flags` is -1 when the flags reply did not parse.
    void curveRead(const QVector<CurvePoint> &points, int flags);
    // An invalid record ended the read; the points so far are not the curve.
    void readFailed(const QString &reason);
    // A record acknowledged; the next one (or "A") is on its way already.
    void writeProgress(int done, int total);
    void curveWritten();
    void factoryResetFinished(bool confirmed);
    // The link is closed. `curveIncomplete`: a write had erased the device's
    // curve and not finished it.
    void notResponding(bool curveIncomplete);
    void disconnected(bool curveIncomplete);

private:
    // Which of the waits the reply timer measures; the timer keeps it until
    // the next change, across links, as the first identification's does.
    enum class ReplyWait
    {
        FirstIdentify,
        Reply,
        SlowReply,
    };
    // The port is open: the link starts with the identification.
    void begin();
    bool refuseOpen(const QString &portName, QString *error,
                    QSerialPort::SerialPortError *portError);
    void setReplyWait(ReplyWait wait);
    void setState(State state);
    void sendCommand(const QByteArray &command);
    void onReadyRead();
    void onPortError(QSerialPort::SerialPortError error);
    void onReplyTimeout();
    void processLine(const QByteArray &line);
    void handleTransferReply(FanProtocol::ReplyKind kind, const QByteArray &line,
                             const QByteArray &payload);
    void handleIdentification(const QByteArray &payload);
    void handleFlags(const QByteArray &payload);
    void handleRecord(const QByteArray &payload);
    void handleFactoryReset(const QByteArray &line);
    void requestNextRecord();
    void sendNextSegment();
    bool curveMayBeIncomplete() const;
    bool mayTakeOver() const;

    QSerialPort m_port;
    QTimer m_pollTimer;
    QTimer m_replyTimer;
    Timing m_timing;
    ReplyWait m_replyWait = ReplyWait::FirstIdentify;
    LineBuffer m_rxBuffer;
    State m_state = S_NotConnected;
    // The reply to the command sent last; the identification sets none.
    FanProtocol::ReplyKind m_awaitedReply = FanProtocol::ReplyKind::Other;
    int m_transferIndex = 0;
    int m_readFlags = -1;
    FanProtocol::Identification m_identification;
    QVector<CurvePoint> m_readPoints;
    // The curve of the write in progress, as it was when the write started.
    QVector<CurvePoint> m_writtenPoints;
    QVector<SplineCoefficients> m_writtenSegments;
};

Q_DECLARE_METATYPE(FanProtocol::Identification)
Q_DECLARE_METATYPE(FanProtocol::BoardStatus)
