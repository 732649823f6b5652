#pragma once

#include <QStringList>
#include <sys/types.h>

// The command that runs inside the lab: started with the umockdev preload and
// the lab's own in front of any preload it already had, waited for, and given
// the signals that would have ended vorlan2-sim.
class ChildProcess
{
public:
    static constexpr char kPreload[] = "libumockdev-preload.so.0";
    // Built next to vorlan2-sim; its path is fixed at build time.
    static constexpr char kLabPreload[] = LAB_PRELOAD;

    // Starts the command; false with a message when it could not be started.
    bool start(const QStringList &command, QString *error);
    // Waits until it ends; its exit status, or 128 + signal number when a
    // signal ended it, as a shell reports it.
    int wait();

    static QByteArray preloadWith(const QByteArray &existing);

private:
    static void forwardSignal(int signal);
    static pid_t s_pid;
};
