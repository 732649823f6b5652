#pragma once

#include "curvetypes.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class DeviceLab;
class TSVorlan;
class TimedApplication;

// Drives the product's main window against the lab's fan the way a user does
// (by the widgets' object names) and times the curve transfers.
class CurveTransferBench : public QObject
{
    Q_OBJECT

public:
    struct Sample
    {
        qint64 nanos = 0;
        // Command lines the device received during the transfer: each one is
        // a round trip, since the window sends the next only after a reply.
        int roundTrips = 0;
        // Mean time between two commands arriving at the device, i.e. one
        // modelled reply delay plus everything the host adds.
        double meanGapMicros = 0;
        // The window's repaints in the GUI thread during the transfer.
        int repaints = 0;
        qint64 repaintNanos = 0;
        qint64 longestRepaintNanos = 0;
        // CPU time the GUI thread spent on the transfer: the window's share,
        // which other load on the machine hardly changes.
        qint64 guiCpuNanos = 0;
    };

    CurveTransferBench(DeviceLab &lab, TimedApplication &app, QObject *parent = nullptr);
    ~CurveTransferBench() override;

    // The 27 points the fan holds: as many records as the protocol allows.
    static QVector<CurvePoint> curve();

    // Connects the window to the fan and waits until the first status poll
    // has been answered, so the link is idle.
    bool connectWindow(QString *error);
    // View > Config the first time, the read button afterwards.
    bool readCurve(Sample *sample, QString *error);
    bool writeCurve(Sample *sample, QString *error);

private:
    bool runTransfer(const std::function<void()> &start, const QString &doneText, Sample *sample,
                     QString *error);

    DeviceLab &m_lab;
    TimedApplication &m_app;
    std::unique_ptr<TSVorlan> m_window;
    bool m_configShown = false;
    QMutex m_arrivalsMutex;
    QVector<qint64> m_arrivals; // steady-clock nanoseconds of each command's arrival
};
