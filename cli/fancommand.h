#pragma once

#include "clicommand.h"
#include "devicearrival.h"
#include "fanjob.h"
#include "savetarget.h"

#include <QList>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

// The fan emulator commands: "status", "read", "write" and "reset", on the
// port given, the one fan emulator present, or with --all on every one in
// parallel (not "read": one curve goes to one output).
class FanCommand : public CliCommand
{
    Q_OBJECT

public:
    FanCommand(FanJob::Action action, CliOutput &output, QObject *parent = nullptr);
    ~FanCommand() override;

    void addOptions(QCommandLineParser &parser) override;
    bool configure(const QCommandLineParser &parser, QString *error) override;
    void start() override;
    void interrupt() override;

signals:
    // To every job, in its own thread.
    void stopJobs();
    // From a job's thread, once its result is in m_results.
    void jobCollected();

private:
    QString name() const;
    bool loadCurve(QString *error);
    // A curve whose approximation leaves the speed range between points
    // passes only with --force.
    bool acceptOvershoots(QString *error);
    // Works on the fans present (after --wait, once they are).
    void begin();
    // In the job's thread: its result handed over.
    void collect(int index, const FanJob::Result &result);
    void jobDone();
    void reportDevice(const FanJob::Result &result, QJsonObject *json);
    bool writeReadCurve(const FanJob::Result &result, QString *error);

    FanJob::Action m_action;
    QString m_port;
    bool m_all = false;
    QString m_file;
    QString m_outputFile;
    std::unique_ptr<SaveTarget> m_saveTarget;
    int m_flags = 0;
    bool m_force = false;
    QVector<CurvePoint> m_points;
    QVector<SplineCoefficients> m_segments;
    // One thread per device, each with its job; the jobs are never touched
    // from here once their threads run.
    QList<QThread *> m_threads;
    // Written by the jobs' threads, read here once all are done. The lock
    // orders the two where the queued signal alone would not show it to
    // ThreadSanitizer: Qt's own locks are out of its sight.
    std::mutex m_resultsMutex;
    std::vector<FanJob::Result> m_results;
    int m_jobsDone = 0;
    bool m_interrupted = false;
    int m_waitMs = -1;
    DeviceArrival m_arrival;
};
