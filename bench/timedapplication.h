#pragma once

#include <QApplication>

// The application object of the benchmark: it also clocks how long the GUI
// thread spends repainting windows (update requests, which paint and flush
// the backing store), the one piece of host work that a line-protocol
// transfer cannot overlap with its own waiting when it takes longer than a
// device's reply.
class TimedApplication : public QApplication
{
    Q_OBJECT

public:
    TimedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    void resetRepaintClock();
    int repaints() const { return m_repaints; }
    qint64 repaintNanos() const { return m_repaintNanos; }
    qint64 longestRepaintNanos() const { return m_longestRepaintNanos; }

private:
    int m_repaints = 0;
    qint64 m_repaintNanos = 0;
    qint64 m_longestRepaintNanos = 0;
};
