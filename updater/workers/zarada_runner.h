#pragma once

#include "threadhandoff.h"
#include "zarada_worker.h"

#include <QObject>
#include <QThread>
#include <QVariant>
#include <QVariantMap>

// The window's handle on the updater's one worker thread: it turns command
// numbers into queued calls on the worker and relays the worker's signals back
// into the thread that owns the runner. One command at a time.
class zarada_runner : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode CONSTANT)
    Q_PROPERTY(bool connected READ isConnected)
    Q_PROPERTY(bool busy READ isBusy)

public:
    enum Mode
    {
        USB = 0,
        UART = 1,
    };
    Q_ENUM(Mode)

    explicit zarada_runner(Mode mode, QObject *parent = nullptr);
    ~zarada_runner() override;

    Mode mode() const { return m_mode; }
    bool isConnected() const { return m_connected; }
    bool isBusy() const { return m_busy; }
    // The worker's limits for erase and programming waits; to be set before
    // the first command, while the worker thread has nothing to read them.
    void setWaitLimits(const zarada_worker::WaitLimits &limits);
    // The worker's pauses before its status polls, under the same rule.
    void setPauses(const zarada_worker::Pauses &pauses);

signals:
    void progress(int val);
    void info(int type, QVariant param);
    void error(int code, QVariant param);
    void result(int cmd, bool success);

public slots:
    void exec(int command, const QVariantMap &params);
    void exec(int command);
    // The last call a runner receives: it ends the worker thread.
    void abort();
    // Asks the running command to stop at its next safe step and leaves the
    // thread running, so the command still ends with its error and result
    // (a flash stops with the bootloader holding an image without its first
    // block, never a half-valid one). Nothing happens when the runner is idle.
    void requestStop();

protected:
    // Acquires the worker's hand-off as its queued signals are delivered.
    bool event(QEvent *event) override;

private slots:
    void done(int cmd, bool status);
    void threadFinished();

private:
    bool queue(const char *slot, QGenericArgument argument = QGenericArgument(nullptr));

    QThread m_thread;
    Mode m_mode;
    bool m_busy = false;
    bool m_connected = false;
    zarada_worker *m_worker = nullptr;
    // Released on the worker's thread as each of its signals is emitted.
    ThreadHandOff m_fromWorker;
};
