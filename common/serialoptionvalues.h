#pragma once

#include <QString>
#include <QVariant>

// The RS-485 line parameters and device address as text gives them: the
// command line's serial options, and the values the settings store hands
// back (a file anybody may have edited). Each is checked whole before
// anything uses or stores it. Qt Core only, so the fuzzer reaches it.
namespace SerialOptionValues {
// The slowest and fastest rates serial ports offer (the POSIX B50; the
// 12 Mbit/s of the fastest USB serial converters). 0 or 4294967295 would
// reach the driver as a rate, or be taken for the default unseen.
constexpr quint32 kMinBaud = 50;
constexpr quint32 kMaxBaud = 12000000;
constexpr int kMaxAddress = 255;

// As the store keeps them: QSerialPort's numbers.
constexpr int kParityNone = 0;
constexpr int kParityEven = 2;
constexpr int kParityOdd = 3;
constexpr int kStopOne = 1;
constexpr int kStopTwo = 2;
constexpr int kStopOneAndHalf = 3;

// "0x" and hexadecimal digits, or decimal digits; 0 to kMaxAddress.
bool parseAddress(const QString &text, int *address);
// Decimal digits, kMinBaud to kMaxBaud.
bool parseBaud(const QString &text, quint32 *baud);
// "none", "odd" or "even" in any case.
bool parseParity(const QString &text, int *parity);
// "1", "1.5" or "2".
bool parseStopBits(const QString &text, int *stopBits);

// A value read back from the store: the address, or -1 when it is none a
// device could have (missing, not plain decimal digits, above kMaxAddress).
int storedAddress(const QVariant &value);
// The stored rate, or 0 when it is missing or none a port could use.
quint32 storedBaud(const QVariant &value);
} // namespace SerialOptionValues
