#pragma once

#include "dfustatus.h"
#include "statusdecoding.h"

#include <QByteArray>
#include <QString>

// The UART bootloader's requests and replies: the payloads of the RS-485
// frames, without the frame around them.
class UartBootloaderCodec
{
public:
    static constexpr int kBlockBytes = 248;
    static constexpr int kIdentityBytes = 24; // a reply to the bus scan
    static constexpr int kStatusSize = kUartStatusSize;
    // A bus scan gives every address a slot of its own, 255 broadcast
    // included.
    static constexpr int kScanSlots = 256;

    // The time one identify reply may take, and one scan slot: t = 5000000 /
    // baud milliseconds, rounded, at least 1 (43 at 115200 bit/s).
    static int identifySlotMs(quint32 baud);

    static QByteArray identify();            // 06
    static QByteArray statusRequest();       // 03
    static QByteArray descriptionRequest();  // 04
    static QByteArray eraseFirmware();       // 01 02
    static QByteArray setAddress(quint32 a); // 01 01 a0 a1 a2 a3
    // 02 and the block; empty when the block is over kBlockBytes, which would
    // not fit the bootloader's frame.
    static QByteArray data(const QByteArray &block);
    // 01 k, or 01 alone when the low byte of kind is 0.
    static QByteArray restart(int kind);
    static QByteArray eraseConfigStorage(); // 08 10

    // The status reply, see decodeUartStatus.
    static bool parseStatus(const QByteArray &payload, DFUStatus *status);
    // The description reply: its first byte is not part of the text, which
    // runs to the first zero byte; Latin-1.
    static QString parseDescription(const QByteArray &payload);
    // An identify reply: Latin-1 text up to its first zero byte.
    static QString parseIdentity(const QByteArray &payload);
    // Whether a reply to the broadcast identify is one a device sends.
    static bool isScanReply(const QByteArray &payload) { return payload.size() == kIdentityBytes; }
};
