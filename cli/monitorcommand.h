#pragma once

#include "clicommand.h"
#include "statusseries.h"

#include <QList>

class MonitorJob;

// "monitor": the window's status poll over time, on the port given, the one
// fan emulator present or every one (--all), one line per poll and device:
// text, CSV (the window's recording format) or JSON lines. Runs until Ctrl+C
// or --count intervals; a device that falls silent or goes away is a line
// of its own and makes the exit status 1.
class MonitorCommand : public CliCommand
{
    Q_OBJECT

public:
    explicit MonitorCommand(CliOutput &output, QObject *parent = nullptr);

    void addOptions(QCommandLineParser &parser) override;
    bool configure(const QCommandLineParser &parser, QString *error) override;
    void start() override;
    void interrupt() override;

    // The window polls every 2 s; the device is asked at most once a second.
    static constexpr double kDefaultIntervalSec = 2.0;
    static constexpr double kMinIntervalSec = 1.0;
    static constexpr double kMaxIntervalSec = 24.0 * 60 * 60;

private:
    void printReading(const MonitorJob &job, const StatusSeries::Poll &poll);
    void printLoss(const MonitorJob &job, const StatusSeries::Poll &gap, bool vanished,
                   const QString &text);
    void jobDone();
    void finishAll();

    QString m_port;
    bool m_all = false;
    bool m_csv = false;
    int m_intervalMs = 2000;
    int m_count = 0;
    QList<MonitorJob *> m_jobs;
    int m_jobsDone = 0;
    bool m_finished = false;
};
