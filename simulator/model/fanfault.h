#pragma once

#include <QByteArray>
#include <QString>

// One deviation from a well-behaved firmware, armed for chosen commands. A fault
// matches the command letter `command` (0: every command, so `skip` then counts
// protocol steps), lets `skip` matching commands pass untouched, and then acts
// on the next `count` of them (-1: on all that follow).
struct FanFault
{
    enum Kind
    {
        NoReply,          // the command is swallowed
        LateReply,        // the reply comes `micros` later than usual
        SplitReply,       // the reply leaves in `pieces` writes, `micros` apart
        ExtraEmptyLines,  // `pieces` empty lines go out before the reply
        CarriageReturn,   // "\r\n" ends the reply
        Garbage,          // `bytes` go out before the reply
        WrongLetter,      // the reply starts with `bytes` instead of its own letter
        BadRecord,        // a "k" reply loses its last field
        WrongIndexRecord, // a "k" reply names the following index
        Unplug,           // the device disappears when the command arrives
    };

    Kind kind = NoReply;
    char command = 0;
    int skip = 0;
    int count = 1;
    qint64 micros = 0;
    int pieces = 0;
    QByteArray bytes;

    // A fault with the parameters a test would usually want for `kind`.
    static FanFault make(Kind kind, char command = 0, int skip = 0);

    // Parses "KIND[:LETTER][@SKIP][*COUNT|*all][=VALUE]", for example
    // "split:t=4", "badrecord:k@2", "late:I=800000", "unplug:K@3" or "garbage=%%".
    // VALUE is micros for late, pieces for split and emptylines, bytes for garbage
    // and the reply letter for letter.
    static FanFault parse(const QString &faultText, QString *error);

    // The KIND words that parse() accepts, for help texts.
    static QString kindNames();
};
