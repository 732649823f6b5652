/*
 * Turns text into line parameters and device addresses, and refuses text that does not match as a
 * whole. The numeric functions share parseDigits and add their own range check on its 64-bit
 * result. The parse functions write their output only on success, while the stored ones report
 * failure through a return value outside the valid range.
 */
#include "serialoptionvalues.h"

namespace {
// Only ASCII digits: QString's own conversions take signs and blanks, and
// digits of other scripts.
bool parseDigits(const QString &text, int base, int maxDigits, quint64 *value)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    quint64 result = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        int digit = -1;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        if (digit < 0)
            return false;
        // Sixteen hexadecimal digits reach at most 2^64 - 1, so this cannot wrap while callers
        // pass kMaxDigits. For "2f" in base 16 it goes from 2 to 2 * 16 + 15 = 47.
        result = result * quint64(base) + quint64(digit);
    }
    *value = result;
    return true;
}

// Long enough for any leading zeros a person types, too short to overflow.
constexpr int kMaxDigits = 16;
} // namespace

bool SerialOptionValues::parseAddress(const QString &text, int *address)
{
    quint64 value = 0;
    // The prefix must be lower case: "0X10" is read as decimal and refused at the X. A bare "0x"
    // leaves empty text, which parseDigits refuses, and a leading zero does not mean octal, so
    // "010" is 10.
    const bool hex = text.startsWith(QLatin1String("0x"));
    if (!parseDigits(hex ? text.mid(2) : text, hex ? 16 : 10, kMaxDigits, &value) ||
        value > quint64(kMaxAddress))
        return false;
    *address = int(value);
    return true;
}

bool SerialOptionValues::parseBaud(const QString &text, quint32 *baud)
{
    quint64 value = 0;
    // The range is checked before narrowing: 4294967346 cast to quint32 would be 50 and pass as
    // the slowest rate.
    if (!parseDigits(text, 10, kMaxDigits, &value) || value < kMinBaud || value > kMaxBaud)
        return false;
    *baud = quint32(value);
    return true;
}

bool SerialOptionValues::parseParity(const QString &text, int *parity)
{
    const QString value = text.toLower();
    if (value == QLatin1String("none"))
        *parity = kParityNone;
    else if (value == QLatin1String("odd"))
        *parity = kParityOdd;
    else if (value == QLatin1String("even"))
        *parity = kParityEven;
    else
        return false;
    return true;
}

bool SerialOptionValues::parseStopBits(const QString &text, int *stopBits)
{
    if (text == QLatin1String("1"))
        *stopBits = kStopOne;
    else if (text == QLatin1String("1.5"))
        *stopBits = kStopOneAndHalf;
    else if (text == QLatin1String("2"))
        *stopBits = kStopTwo;
    else
        return false;
    return true;
}

int SerialOptionValues::storedAddress(const QVariant &value)
{
    quint64 address = 0;
    // Going through toString() gives numbers and text from the store the same check; a negative
    // number fails at its minus sign.
    if (!value.isValid() || !parseDigits(value.toString(), 10, kMaxDigits, &address) ||
        address > quint64(kMaxAddress))
        return -1;
    return int(address);
}

quint32 SerialOptionValues::storedBaud(const QVariant &value)
{
    quint64 baud = 0;
    if (!value.isValid() || !parseDigits(value.toString(), 10, kMaxDigits, &baud) ||
        baud < kMinBaud || baud > kMaxBaud)
        return 0;
    return quint32(baud);
}
