/*
 * Builds and reads the one-string name of a HID device. The head has a fixed width and is checked
 * by position, so a serial number may itself contain colons.
 */
#include "hiddevicename.h"

namespace {
constexpr int kIdDigits = 4;

bool parseId(const QString &name, int from, quint16 *id)
{
    uint value = 0;
    for (int i = from; i < from + kIdDigits; ++i) {
        const ushort u = name.at(i).unicode();
        uint digit = 0;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return false;
        // The most significant digit comes first: "04d8" gives 0, 4, 77 and then 1240. Four digits
        // stay within 16 bits.
        value = value * 16 + digit;
    }
    *id = quint16(value);
    return true;
}
} // namespace

QString HidDeviceName::format(int vendorId, int productId, const QString &serial)
{
    // The masks hold each number to four digits; -1 comes out as "ffff".
    return QStringLiteral("%1:%2:")
               .arg(vendorId & 0xFFFF, kIdDigits, 16, QLatin1Char('0'))
               .arg(productId & 0xFFFF, kIdDigits, 16, QLatin1Char('0')) +
           serial;
}

bool HidDeviceName::parse(const QString &name, Parts *parts)
{
    // "vvvv:pppp:" and one character of the serial at least.
    constexpr int kSerialStart = 2 * kIdDigits + 2;
    // The length test goes first, because at() needs both colon positions to exist.
    if (name.size() <= kSerialStart || name.size() > kMaxLength ||
        name.at(kIdDigits) != QLatin1Char(':') || name.at(kSerialStart - 1) != QLatin1Char(':'))
        return false;
    Parts result;
    if (!parseId(name, 0, &result.vendorId) || !parseId(name, kIdDigits + 1, &result.productId))
        return false;
    result.serial = name.mid(kSerialStart);
    *parts = result;
    return true;
}
