#pragma once

#include "dfustatus.h"
#include "statusdecoding.h"

#include <QByteArray>
#include <QString>

// The USB HID bootloader's reports, as the host builds and reads them. Every
// report carries its report ID on the wire; the payloads here are what
// follows it. The image goes out in data reports, or in bulk blocks of
// kBulkBlock raw image bytes on the vendor interface, which need no framing.
class UsbBootloaderCodec
{
public:
    static constexpr int kCommandReport = 1;
    static constexpr int kDataReport = 2;
    static constexpr int kStatusReport = kHidStatusReportId;
    static constexpr int kDescriptionReport = 4;

    static constexpr int kReportPayload = 63;
    static constexpr int kDataOffset = 7;
    static constexpr int kDataPerReport = 56;
    static constexpr int kStatusSize = kHidStatusSize;
    static constexpr int kDescriptionSize = 32;
    static constexpr int kBulkBlock = 512;

    // Command codes of report 1.
    enum class Command : quint8
    {
        SetAddress = 0x01,         // argument: address in the application area
        Erase = 0x02,              // argument: image size in bytes
        RestartBootloader = 0x04,  // reboot kind 4
        StartFirmware = 0x05,      // reboot kind 5
        EraseConfigStorage = 0x10, // the configuration storage
    };

    // Report 1: the code, the argument as a little-endian word, and zeros to
    // the end of the report, so that no earlier report's bytes reach the device.
    static QByteArray command(Command code, quint32 argument = 0);
    // The command for a restart kind; false for any other number, which the
    // bootloader would take as an erase or an address move.
    static bool restartCommand(int kind, Command *code);

    // Report 2: seven zeros, then up to kDataPerReport image bytes, then zeros
    // (the bootloader programs all 56 bytes, so what follows a short last
    // piece lands after the image). Empty when the piece is too long.
    static QByteArray dataReport(const QByteArray &piece);

    // Report 3, see decodeHidStatus.
    static bool parseStatus(const QByteArray &payload, DFUStatus *status);
    // Report 4: Latin-1 text up to its first zero byte, at most 32 bytes.
    static QString parseDescription(const QByteArray &payload);
};
