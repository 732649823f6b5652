/*
 * Opens and closes the pty pair and sets up its descriptors and line settings. The two descriptors
 * are set and reset together, so isOpen() can go by the master alone.
 */
#include "labpty.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Close-on-exec matters for the hang-up: a child process that inherited the master would keep the
// pty alive after close().
void setFdFlags(int fd, bool nonBlocking)
{
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    if (nonBlocking)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}
} // namespace

bool LabPty::open(QString *error)
{
    if (isOpen())
        return true;
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        if (error)
            *error = QStringLiteral("openpty failed: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        // Back to -1, so that isOpen() stays false and a later open() tries again.
        m_master = m_slave = -1;
        return false;
    }
    m_path = QString::fromLocal8Bit(name);
    setFdFlags(m_master, true);
    setFdFlags(m_slave, false);
    termios raw;
    ::tcgetattr(m_slave, &raw);
    ::cfmakeraw(&raw);
    ::cfsetspeed(&raw, B115200);
    ::tcsetattr(m_slave, TCSANOW, &raw);
    return true;
}

void LabPty::close()
{
    if (!isOpen())
        return;
    ::close(m_slave);
    ::close(m_master);
    m_slave = m_master = -1;
}
