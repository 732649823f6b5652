#pragma once

#include "curvetypes.h"
#include "fanlink.h"
#include "fantarget.h"

#include <QObject>
#include <QVector>

// One fan emulator's part of a command, on the fan link the window uses:
// open and identify, then read the status, read the curve, write it (and
// read it back to compare) or reset it. Several jobs run side by side on
// their own ports.
class FanJob : public QObject
{
    Q_OBJECT

public:
    enum Action
    {
        Status,
        Read,
        Write,
        Reset,
    };
    enum Outcome
    {
        Pending,
        Done,
        NoAccess,    // the port would not open
        NoReply,     // silent, or gone, before the work was done
        TooOld,      // a firmware this program cannot work with
        Failed,      // refused, an invalid reply, a read-back that differs
        Interrupted, // stopped on request before anything was changed
    };

    // What a job found, handed over whole once it is done: the command reads
    // this copy, never the job, which belongs to another thread.
    struct Result
    {
        FanTarget target;
        Outcome outcome = Pending;
        QString error;
        FanProtocol::Identification identification;
        // Status: what the device reported; a value it did not send stays unset.
        bool hasMaxSpeed = false;
        quint32 maxSpeed = 0;
        bool hasCurrentSpeed = false;
        quint32 currentSpeed = 0;
        bool hasBoardStatus = false;
        FanProtocol::BoardStatus boardStatus;
        // Read: the stored curve and flags (-1 when the flags did not parse).
        QVector<CurvePoint> readPoints;
        int readFlags = -1;

        FanLink::FirmwareVerdict verdict() const;
    };

    FanJob(const FanTarget &target, Action action, QObject *parent = nullptr);

    // The curve a Write sends: prepared points and their records.
    void setCurve(const QVector<CurvePoint> &points, const QVector<SplineCoefficients> &segments,
                  int flags);

    void start();
    // Ctrl+C: a write or a reset under way is finished first (the device
    // would otherwise keep half a curve); anything else stops at once.
    void stop();

    const Result &result() const { return m_result; }
    bool isDone() const { return m_result.outcome != Pending; }

signals:
    void progress(const QString &label, const QString &phase, int percent);
    // Emitted in the job's own thread.
    void done(const FanJob::Result &result);

private:
    void onIdentified(const FanProtocol::Identification &identification);
    void onStateChanged(FanLink::State state);
    void onCurveRead(const QVector<CurvePoint> &points, int flags);
    void onLinkLost(bool curveIncomplete, bool vanished);
    void finish(Outcome outcome, const QString &error = QString());

    FanLink m_link;
    Action m_action;
    QVector<CurvePoint> m_points;
    QVector<SplineCoefficients> m_segments;
    int m_flags = 0;
    bool m_verifying = false;
    Result m_result;
};
