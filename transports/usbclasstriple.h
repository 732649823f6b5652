#pragma once

#include <QtGlobal>

// The class codes of a USB device or interface. All zero when the device is
// not open or the codes cannot be read.
struct UsbClassTriple
{
    quint8 classCode = 0;
    quint8 subclass = 0;
    quint8 protocol = 0;

    bool operator==(const UsbClassTriple &other) const
    {
        return classCode == other.classCode && subclass == other.subclass &&
               protocol == other.protocol;
    }
    bool operator!=(const UsbClassTriple &other) const { return !(*this == other); }
};
