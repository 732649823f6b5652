#pragma once

#include <QString>
#include <QStringList>

// Whether a serial port, given by its listed name or its device path, is
// there and opens, and if not, why. Front ends ask it after a device stayed
// silent on the port, so that "no such port", "cannot open it" and "nothing
// answered on it" never read alike.
class SerialPortProbe
{
public:
    enum class Verdict
    {
        Opens,
        Missing,     // neither listed nor a device path that exists
        WillNotOpen, // there, but it does not open: see reason
    };
    struct Result
    {
        Verdict verdict = Verdict::Missing;
        // The ports that are listed, by name, for a user who mistyped one.
        QStringList present;
        // WillNotOpen: why, and the fix where there is one (no permission,
        // held by another program), or the system's own words.
        QString reason;
    };

    // Opens the port for a moment; nothing is sent.
    static Result probe(const QString &port);
};
