#pragma once

#include <QString>

// The exit statuses of vorlan2-cli, as scripts test them.
enum CliExit : int
{
    CliExit_Ok = 0,
    // A device or its protocol failed, or the work was interrupted before it
    // was complete.
    CliExit_Failure = 1,
    // The command line or a file named on it cannot be used.
    CliExit_Usage = 2,
    // No device to work on, or one this user may not open.
    CliExit_NoDevice = 3,
};

// The JSON code of a command that found nothing to work on: none, or
// several where it needs one.
inline QString cliTargetCode(int status)
{
    return status == CliExit_NoDevice ? QStringLiteral("no-device")
                                      : QStringLiteral("several-devices");
}
