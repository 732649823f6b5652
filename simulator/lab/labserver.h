#pragma once

#include <QMutex>
#include <atomic>
#include <thread>
#include <vector>

class EmulatedDevice;

// Serves the lab's devices on a thread of its own, so replies go out on time
// whatever the program under test (or its event loop) is doing. Anything that
// touches a device takes mutex() and then calls wake().
class LabServer
{
public:
    LabServer();
    ~LabServer();
    LabServer(const LabServer &) = delete;
    LabServer &operator=(const LabServer &) = delete;

    QMutex &mutex() { return m_mutex; }
    void wake();

    // With mutex() held; the device is not owned.
    void addDevice(EmulatedDevice *device);
    void removeDevice(EmulatedDevice *device);

    static qint64 nowMicros();

private:
    void run();

    QMutex m_mutex;
    std::vector<EmulatedDevice *> m_devices;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
