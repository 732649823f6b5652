/*
 * Draws each delay uniformly from mean - jitter to mean + jitter, with jitter clamped so that none
 * is negative.
 */
#include "usblatency.h"

#include <algorithm>

void UsbLatency::setMeanMicros(int mean, int jitter)
{
    m_mean = std::max(0, mean);
    m_jitter = std::clamp(jitter, 0, m_mean);
}

qint64 UsbLatency::sampleMicros()
{
    if (m_jitter == 0)
        return m_mean;
    return m_mean - m_jitter + qint64(m_random.bounded(2 * m_jitter + 1));
}
