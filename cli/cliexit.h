#pragma once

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
