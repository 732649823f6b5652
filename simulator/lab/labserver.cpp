#include "labserver.h"

#include "emulateddevice.h"

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// Waking from a timed sleep takes tens of microseconds more than the timer
// says, so the last stretch before a reply is due is spent polling.
constexpr qint64 kSpinMicros = 150;
} // namespace

LabServer::LabServer()
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_thread = std::thread([this] { run(); });
}

LabServer::~LabServer()
{
    m_stopping = true;
    wake();
    m_thread.join();
    ::close(m_wakeFd);
}

qint64 LabServer::nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void LabServer::wake()
{
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

void LabServer::addDevice(EmulatedDevice *device)
{
    m_devices.push_back(device);
}

void LabServer::removeDevice(EmulatedDevice *device)
{
    m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
}

void LabServer::run()
{
    // Replies are due at exact times: the default 50 us timer slack would let
    // the kernel wake this thread late on every delayed reply.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::vector<pollfd> fds;
    while (!m_stopping) {
        qint64 deadline = -1;
        fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const qint64 now = nowMicros();
            for (EmulatedDevice *device : m_devices) {
                const qint64 next = device->serve(now);
                if (next >= 0 && (deadline < 0 || next < deadline))
                    deadline = next;
                if (device->pollFd() >= 0)
                    fds.push_back(pollfd{device->pollFd(), POLLIN, 0});
            }
        }
        timespec timeout{};
        timespec *wait = nullptr;
        if (deadline >= 0) {
            const qint64 micros = std::max<qint64>(0, deadline - nowMicros() - kSpinMicros);
            timeout.tv_sec = micros / 1000000;
            timeout.tv_nsec = (micros % 1000000) * 1000;
            wait = &timeout;
        }
        ::ppoll(fds.data(), fds.size(), wait, nullptr);
        if (fds.front().revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
        }
    }
}
