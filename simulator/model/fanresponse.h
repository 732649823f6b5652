#pragma once

#include <QByteArray>
#include <QVector>

// What the emulated firmware sends back for a batch of received bytes: pieces of
// output, each due a number of microseconds after the bytes arrived (never
// earlier than the piece before it), and whether the device then vanishes.
struct FanResponse
{
    struct Chunk
    {
        qint64 atMicros = 0;
        QByteArray bytes;
    };
    enum class Departure
    {
        Stays,
        Unplugged,         // an injected unplug fault
        RestartBootloader, // "D": the firmware hands over to its bootloader
    };

    QVector<Chunk> chunks;
    Departure departure = Departure::Stays;
    qint64 departureAtMicros = 0;

    // All output bytes in order, for tests that do not care about timing.
    QByteArray bytes() const
    {
        QByteArray all;
        for (const Chunk &chunk : chunks)
            all += chunk.bytes;
        return all;
    }
};
