#pragma once

// How long the USB HID bootloader takes for what the host asks of it, in
// microseconds. The defaults follow a full-speed device on a small
// microcontroller; instant() makes the lab as fast as it can be.
struct BootloaderTiming
{
    // One interrupt OUT report per 1 ms USB frame.
    int frameMicros = 1000;
    // A GET_REPORT or SET_REPORT control transfer takes about one frame.
    int controlMicros = 1000;
    // Flash page erase: about 30 ms per 1 KiB page.
    int eraseMicrosPerKiB = 30000;
    // Programming one 512-byte bulk block: 128 32-bit words at about 16 us
    // each, the flash's word programming time on a Cortex-M class part.
    int blockProgramMicros = 2000;
    // One 64-byte bulk packet on the bus (about 1.2 MB/s at full speed).
    int bulkPacketMicros = 50;
    // From a restart request until the bootloader is back on the bus.
    int restartMicros = 300000;

    static BootloaderTiming instant()
    {
        BootloaderTiming timing;
        timing.frameMicros = 0;
        timing.controlMicros = 0;
        timing.eraseMicrosPerKiB = 0;
        timing.blockProgramMicros = 0;
        timing.bulkPacketMicros = 0;
        timing.restartMicros = 0;
        return timing;
    }
};
