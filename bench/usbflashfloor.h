#pragma once

#include "bootloadertiming.h"

#include <QtGlobal>

// The least time a flash of an image can take on the modelled bootloader:
// what the device itself needs (report frames, control transfers, erase and
// programming time) plus the waits the protocol makes the host keep (100 ms
// between erase polls, 50 ms before each programming poll, the address
// confirmation after every data report). Anything the host, the kernel
// emulation or the scheduler adds comes on top.
class UsbFlashFloor
{
public:
    explicit UsbFlashFloor(const BootloaderTiming &timing) : m_timing(timing) {}

    qint64 reportPathMicros(qint64 imageSize) const;
    qint64 bulkPathMicros(qint64 imageSize) const;

private:
    qint64 erasePhaseMicros(qint64 imageSize) const;
    // A command report followed by the status read that confirms it.
    qint64 confirmedReportMicros() const;
    // From handing a bulk block over to the poll that sees it programmed.
    qint64 bulkBlockMicros(qint64 blockSize) const;

    BootloaderTiming m_timing;
};
