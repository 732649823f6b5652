#include "threadhandoff.h"

void ThreadHandOff::release()
{
    // A read-modify-write continues the release sequence of every earlier
    // hand-off, so an acquire that reads a later count is ordered after all.
    m_handOffs.fetch_add(1, std::memory_order_release);
}

void ThreadHandOff::acquire() const
{
    (void)m_handOffs.load(std::memory_order_acquire);
}
