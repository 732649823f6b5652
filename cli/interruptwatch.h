#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT, SIGTERM and SIGHUP into a signal of the event loop. The handler only
// writes a byte to a pipe; the work is then stopped from the loop, where the
// engine can end its current step safely instead of dying in the middle of a
// flash or a curve write.
class InterruptWatch : public QObject
{
    Q_OBJECT

public:
    explicit InterruptWatch(QObject *parent = nullptr);
    ~InterruptWatch() override;

    bool isValid() const { return m_notifier != nullptr; }

signals:
    // Once per signal received; count starts at 1.
    void interrupted(int count);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
    int m_count = 0;
};
