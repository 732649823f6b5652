#pragma once

#include <mutex>
#include <QtGlobal>
#include <functional>
#include <vector>

typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

// Host calls (ioctl, write) that the emulated device answers later than it
// receives them, as a USB transfer takes its time on the bus. umockdev's
// thread hands them in; the lab's serving thread completes them when due.
// Thread-safe.
class DeferredCompletions
{
public:
    // `wake` is called whenever a call is held, so that the serving thread
    // learns of its due time.
    explicit DeferredCompletions(std::function<void()> wake);
    ~DeferredCompletions();
    DeferredCompletions(const DeferredCompletions &) = delete;
    DeferredCompletions &operator=(const DeferredCompletions &) = delete;

    // Completes at once when due; otherwise holds the client until then.
    void complete(UMockdevIoctlClient *client, long result, int error, qint64 dueMicros,
                  qint64 nowMicros);
    // Completes what is due; the next due time, or -1.
    qint64 completeDue(qint64 nowMicros);
    // Ends everything held with -1 and `error`, as calls on a vanished device.
    void failAll(int error);

    // How late the held calls were completed, all told: what the lab's own
    // waking adds to the modelled device time (timer slack, scheduling).
    struct Lateness
    {
        qint64 calls = 0;
        qint64 totalMicros = 0;
    };
    Lateness lateness() const;
    void resetLateness();

private:
    struct Entry
    {
        UMockdevIoctlClient *client = nullptr;
        long result = 0;
        int error = 0;
        qint64 dueMicros = 0;
    };

    std::function<void()> m_wake;
    mutable std::mutex m_mutex;
    Lateness m_lateness;
    std::vector<Entry> m_entries;
};
