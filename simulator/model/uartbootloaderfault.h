#pragma once

#include <QString>

// One deviation of a UART bootloader on the bus from good behaviour. Each
// fault watches the requests its device hears (all of them, or one kind; see
// matches()), lets `skip` of them pass untouched and then acts on the next
// `count` (-1: on all that follow).
//
// The reply faults (NoReply to WrongAddress below) act on the reply to the matching
// request; a request that has no reply (erase, set address, data, restart)
// hands them on to the next reply the device sends, so that "a corrupt reply
// after data block 3" reads `badsum:data@3`.
struct UartBootloaderFault
{
    enum Kind
    {
        Silent,       // the request is not heard: no effect, no reply
        Vanish,       // from this request on the device hears nothing until the faults are cleared
        WriteError,   // a data block is refused with error `value`
        EraseError,   // an erase (firmware or storage) ends with error `value`
        Busy,         // the status reply carries the state bits `value`
        NoReply,      // the request has its effect, its reply is lost
        Late,         // the reply comes `value` microseconds late
        BadChecksum,  // the reply frame's checksum is off by one
        Stray,        // `value` bytes of line noise (without a frame marker) before the reply
        Split,        // the reply goes out in `value` pieces, 20 ms apart
        WrongLength,  // the reply's payload is `value` bytes longer (negative: shorter)
        WrongAddress, // the reply carries the address `value`
    };
    enum class Request
    {
        Any,
        Identify,    // 06
        Status,      // 03
        Description, // 04
        Erase,       // 01 02
        SetAddress,  // 01 01 a0 a1 a2 a3
        Data,        // 02 ...
        Storage,     // 08 10
        Restart,     // 01, 01 k
        Unknown,     // anything else, which the bootloader ignores
    };

    Kind kind = Silent;
    Request request = Request::Any;
    int skip = 0;
    int count = 1;
    int value = 0;

    // WriteError, EraseError and Busy only ever watch their own requests.
    bool matches(Request heard) const;
    bool isReplyFault() const { return kind >= NoReply; }

    // A fault with the value a test would usually want for `kind`: error 1
    // ("flash operation"), 600 ms late, 2 stray bytes, 3 pieces, one byte
    // short, busy bit 4; WrongAddress has to be given its address.
    static UartBootloaderFault make(Kind kind, Request request = Request::Any, int skip = 0);

    // Parses "KIND[:REQUEST][@SKIP][*COUNT|*all][=VALUE]", for example
    // "silent:status@2", "vanish:data@3", "badsum:data@1", "writeerror=7",
    // "wronglen:status=1" or "wrongaddr:identify=6".
    static UartBootloaderFault parse(const QString &faultText, QString *error);

    // The words parse() accepts, for help texts.
    static QString kindNames();
    static QString requestNames();
};
