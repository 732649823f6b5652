#pragma once

#include <QString>

// One HID device as the enumeration lists it. The serial number is kept as the
// device gives it, even when empty.
struct HIDDeviceInfo
{
    int vendorId = 0;
    int productId = 0;
    QString manufacturer;
    QString product;
    QString serialNumber;
};
