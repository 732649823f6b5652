#pragma once

#include <QString>
#include <QStringList>

// Tells "no such device" from "a device this user may not open". hidapi lists
// a HID device from udev whatever the rights on its node, and then fails to
// open it; without the maker's udev rule a bootloader looks absent although
// it is plugged in.
class HIDNodeAccess
{
public:
    // The device nodes of the HID devices whose manufacturer matches
    // manufacturerPattern and whose product matches one of productPatterns
    // (whole-string, case-sensitive regular expressions, as the transport
    // matches them) that this process is refused when it opens them for
    // reading and writing.
    static QStringList deniedNodes(const QString &manufacturerPattern,
                                   const QStringList &productPatterns);

    // Whether opening the node for reading and writing is refused for lack of
    // rights (EACCES or EPERM); any other outcome, success included, is not.
    static bool isDenied(const QString &node);
};
