#pragma once

#include <QtGlobal>
#include <mutex>
#include <atomic>
#include <thread>
#include <vector>

class EmulatedDevice;

// Serves the lab's devices on a thread of its own, so replies go out on time
// whatever the program under test (or its event loop) is doing. Anything that
// touches a device takes mutex() and then calls wake().
//
// The lab locks with std::mutex, not QMutex: ThreadSanitizer follows pthread
// locks, but a contended QMutex waits and takes over inside Qt's library,
// which is not instrumented, so the order between two holders is lost and
// every access the lock guards looks like a race.
class LabServer
{
public:
    LabServer();
    ~LabServer();
    LabServer(const LabServer &) = delete;
    LabServer &operator=(const LabServer &) = delete;

    std::mutex &mutex() { return m_mutex; }
    void wake();

    // With mutex() held; the device is not owned.
    void addDevice(EmulatedDevice *device);
    void removeDevice(EmulatedDevice *device);

    static qint64 nowMicros();

private:
    void run();

    std::mutex m_mutex;
    std::vector<EmulatedDevice *> m_devices;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
