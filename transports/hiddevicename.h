#pragma once

#include <QString>

// The name a HID device goes by: vendor and product identifiers as four
// lower-case hexadecimal digits each, joined as "%1:%2:", followed by the
// serial number string. Names come back from the command line and from
// other processes, so reading one checks it whole.
namespace HidDeviceName {
// A USB string descriptor holds at most 126 UTF-16 units.
constexpr int kMaxLength = 9 + 126;

struct Parts
{
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString serial;
};

QString format(int vendorId, int productId, const QString &serial);
// Four hexadecimal digits (either case), ":", four more, ":", and a serial
// of at least one character; at most kMaxLength characters in all.
bool parse(const QString &name, Parts *parts);
} // namespace HidDeviceName
