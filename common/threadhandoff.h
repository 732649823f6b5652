#pragma once

#include <atomic>

// Makes the order a queued call across threads already has visible to
// ThreadSanitizer. Qt hands a queued call's arguments over under its own
// locks, inside a library the sanitizer does not see into, so a value built
// by one thread and read by the other looked like a race whenever the
// receiving thread happened to be awake. The sender releases after it has
// built what it sends and before the call is queued; the receiver acquires
// as the call is delivered. One atomic operation each way: nothing that a
// device transfer would notice.
class ThreadHandOff
{
public:
    void release();
    void acquire() const;

private:
    std::atomic<unsigned> m_handOffs{0};
};
