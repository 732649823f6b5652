#pragma once

#include <QByteArray>
#include <QtGlobal>

// What one host transfer gets from the emulated bootloader: whether it went
// through, the bytes of an IN transfer, when it ends on the bus, and whether
// the device leaves the bus once it has ended.
struct BootloaderResponse
{
    enum class Outcome
    {
        Done,
        Stalled, // the device refused the transfer (EPIPE on the host)
        Gone,    // the device vanished while the transfer ran (ENODEV)
    };
    enum class Departure
    {
        Stays,
        Unplugged,         // an injected unplug fault
        RestartBootloader, // reboot kind 4, or kind 5 without a valid firmware
        StartFirmware,     // reboot kind 5 with a valid firmware
    };

    Outcome outcome = Outcome::Done;
    QByteArray data;
    qint64 doneAtMicros = 0;
    Departure departure = Departure::Stays;

    bool ok() const { return outcome == Outcome::Done; }
};
