#pragma once

#include <QString>

// What one run tells the next about a firmware update the user started in
// the configurator: the fan's port and version before it went to its
// bootloader, for the updater's question, and whether the updater started
// the new firmware, so that the next configurator run goes back to the fan.
struct FirmwareHandover
{
    bool sentToBootloader = false;
    QString port;
    QString serialNumber;
    QString firmwareBefore;
    // Set by the updater run when it ends after Launch.
    bool launched = false;
};

// Lives for the whole process, as the mode loop does.
extern FirmwareHandover firmwareHandover;
