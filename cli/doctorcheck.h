#pragma once

#include <QString>

// One finding of "doctor": what was looked at, whether it stands in the way,
// and the command that clears it.
struct DoctorCheck
{
    QString id;      // stable word for scripts: "udev-rule", "hidraw", "usb-node", ...
    QString subject; // the file, node, port or group concerned
    bool ok = true;
    QString detail; // what was found, for people
    QString fix;    // a command line, empty when there is nothing to do
};
