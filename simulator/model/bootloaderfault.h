#pragma once

#include <QString>

// One deviation from a well-behaved bootloader. Each kind watches one kind of
// event (see matches()), lets `skip` of them pass untouched and then acts on
// the next `count` (-1: on all that follow).
struct BootloaderFault
{
    enum Kind
    {
        EraseError,         // an erase (firmware or storage) ends with error `value`
        BlockError,         // a data block (report 2 or bulk) is refused with error `value`
        StatusFails,        // a status read stalls, feature and input alike
        FeatureStatusFails, // a feature status read stalls while input reads work
        EmptyStatus,        // a status read answers with no bytes at all
        Busy,               // a status read carries the state bits `value`
        BulkFails,          // a bulk transfer with data stalls
        Unplug,             // the device leaves the bus when a data block arrives
    };
    enum class Event
    {
        EraseRequest,
        DataBlock, // report 2 or bulk block
        FeatureStatusRead,
        InputStatusRead,
        BulkTransfer, // a zero-length packet is not counted
    };

    Kind kind = StatusFails;
    int skip = 0;
    int count = 1;
    int value = 0;

    bool matches(Event event) const;

    // A fault with the parameters a test would usually want for `kind`:
    // error 1 ("flash operation"), busy bit 4, and the feature read quirk on
    // every read.
    static BootloaderFault make(Kind kind, int skip = 0);

    // Parses "KIND[@SKIP][*COUNT|*all][=VALUE]", for example "blockerror@3=5",
    // "bulkfail", "unplug@10", "busy*4=0x10" or "statusfail*all". VALUE is the
    // error code for eraseerror and blockerror and the state bits for busy.
    static BootloaderFault parse(const QString &faultText, QString *error);

    // The KIND words that parse() accepts, for help texts.
    static QString kindNames();
};
