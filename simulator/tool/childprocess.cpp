/*
 * Runs one command as a child under the preload libraries and turns its end into an exit status.
 * start() forks and learns through a pipe whether exec worked; wait() reaps the child. Both share
 * the static s_pid with the signal handler, which gets no object, so one child at a time is
 * supported.
 */
#include "childprocess.h"

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

pid_t ChildProcess::s_pid = -1;

QByteArray ChildProcess::preloadWith(const QByteArray &existing)
{
    QByteArray value = QByteArray(kPreload) + ':' + kLabPreload;
    for (const QByteArray &entry : existing.split(':')) {
        const QByteArray trimmed = entry.trimmed();
        if (!trimmed.isEmpty() && trimmed != kPreload && trimmed != kLabPreload)
            value += ':' + trimmed;
    }
    return value;
}

void ChildProcess::forwardSignal(int signal)
{
    if (s_pid > 0)
        ::kill(s_pid, signal);
}

bool ChildProcess::start(const QStringList &command, QString *error)
{
    // argv points into these buffers, so the vector is filled completely first; growing it later
    // could leave the pointers dangling.
    std::vector<QByteArray> storage;
    for (const QString &word : command)
        storage.push_back(word.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : storage)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray preload = preloadWith(qgetenv("LD_PRELOAD"));

    // Reports a failed exec through a close-on-exec pipe.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    s_pid = ::fork();
    if (s_pid < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    if (s_pid == 0) {
        ::close(pipeFds[0]);
        ::setenv("LD_PRELOAD", preload.constData(), 1);
        ::execvp(argv[0], argv.data());
        const int code = errno;
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &code, sizeof code);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    int code = 0;
    // A successful exec closes the pipe's last write end, so read() returns 0; a failed one
    // delivers the child's errno, exactly sizeof code bytes.
    const ssize_t n = ::read(pipeFds[0], &code, sizeof code);
    ::close(pipeFds[0]);
    if (n == sizeof code) {
        *error = QStringLiteral("%1: %2").arg(command.constFirst(),
                                              QString::fromLocal8Bit(std::strerror(code)));
        wait();
        return false;
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal, &ChildProcess::forwardSignal);
    return true;
}

int ChildProcess::wait()
{
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(s_pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    // With -1 forwardSignal() sends nothing, since the number of a reaped child may pass to
    // another process.
    s_pid = -1;
    if (result < 0)
        return 127;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
