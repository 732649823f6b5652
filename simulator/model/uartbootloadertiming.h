#pragma once

// How long a UART bootloader on the bus takes for what the host asks of it,
// in microseconds. The wire time of the frames is the bus's (Rs485BusModel);
// these are the device's own. instant() leaves only the wire.
struct UartBootloaderTiming
{
    // From the end of a request frame to the first byte of the reply: the
    // firmware's receive interrupt and the driver's turn to send.
    int turnaroundMicros = 100;
    // Flash page erase: about 30 ms per 1 KiB page.
    int eraseMicrosPerKiB = 30000;
    // Programming a full 248-byte block: 62 32-bit words at about 16 us
    // each, the flash's word programming time on a Cortex-M class part; a
    // shorter block takes its share.
    int blockProgramMicros = 1000;
    // From a restart request until the bootloader listens again.
    int restartMicros = 300000;

    static UartBootloaderTiming instant()
    {
        UartBootloaderTiming timing;
        timing.turnaroundMicros = 0;
        timing.eraseMicrosPerKiB = 0;
        timing.blockProgramMicros = 0;
        timing.restartMicros = 0;
        return timing;
    }
};
