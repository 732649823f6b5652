/*
 * Holds each host call whose due time lies ahead as an entry with its result, until completeDue()
 * or failAll() takes it out and completes it. One mutex guards the entries and the lateness
 * totals, while the wake callback and the completions run without it.
 */
#include <umockdev.h>

#include "deferredcompletions.h"

#include <mutex>
#include <algorithm>

DeferredCompletions::DeferredCompletions(std::function<void()> wake) : m_wake(std::move(wake)) {}

DeferredCompletions::~DeferredCompletions()
{
    failAll(ENODEV);
}

void DeferredCompletions::complete(UMockdevIoctlClient *client, long result, int error,
                                   qint64 dueMicros, qint64 nowMicros)
{
    if (dueMicros <= nowMicros) {
        umockdev_ioctl_client_complete(client, result, error);
        return;
    }
    // The entry keeps its own reference to the client; whoever takes the entry out completes the
    // call first and then drops that reference.
    g_object_ref(client);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({client, result, error, dueMicros});
    }
    if (m_wake)
        m_wake();
}

qint64 DeferredCompletions::completeDue(qint64 nowMicros)
{
    std::vector<Entry> due;
    qint64 next = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Waiting entries move to the front and due ones to the back, both in arrival order. At
        // time 100, due times 90, 150 and 100 leave 150 held and complete 90, then 100.
        auto split = std::stable_partition(
            m_entries.begin(), m_entries.end(),
            [nowMicros](const Entry &entry) { return entry.dueMicros > nowMicros; });
        due.assign(split, m_entries.end());
        m_entries.erase(split, m_entries.end());
        for (const Entry &entry : due) {
            ++m_lateness.calls;
            m_lateness.totalMicros += nowMicros - entry.dueMicros;
        }
        // Finds the earliest due time still held; -1 stays when nothing is left.
        for (const Entry &entry : m_entries)
            next = next < 0 ? entry.dueMicros : std::min(next, entry.dueMicros);
    }
    // Completed outside the lock: umockdev may call back in.
    for (const Entry &entry : due) {
        umockdev_ioctl_client_complete(entry.client, entry.result, entry.error);
        g_object_unref(entry.client);
    }
    return next;
}

void DeferredCompletions::failAll(int error)
{
    std::vector<Entry> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held.swap(m_entries);
    }
    for (const Entry &entry : held) {
        umockdev_ioctl_client_complete(entry.client, -1, error);
        g_object_unref(entry.client);
    }
}

DeferredCompletions::Lateness DeferredCompletions::lateness() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lateness;
}

void DeferredCompletions::resetLateness()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lateness = Lateness();
}
