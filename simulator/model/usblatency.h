#pragma once

#include <QRandomGenerator>

// The time a short reply of a USB CDC device takes to reach the host after its
// command: about 1.6 ms on average with a little jitter, where a bare pty
// answers twenty times faster. Zero makes the lab as fast as it can be.
class UsbLatency
{
public:
    static constexpr int kDefaultMeanMicros = 1600;
    static constexpr int kDefaultJitterMicros = 250;

    void setMeanMicros(int mean, int jitter);
    int meanMicros() const { return m_mean; }
    int jitterMicros() const { return m_jitter; }
    void seed(quint32 value) { m_random.seed(value); }

    // One round trip, uniformly within mean +/- jitter, never negative.
    qint64 sampleMicros();

private:
    int m_mean = kDefaultMeanMicros;
    int m_jitter = kDefaultJitterMicros;
    QRandomGenerator m_random{0x564c32u};
};
