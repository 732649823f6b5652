// The serial option values: as the command line gives them, and as the
// settings store hands them back. The first byte picks the reader, the rest
// is the text (UTF-8, as the store and the command line decode it).
#include "fuzzcheck.h"
#include "serialoptionvalues.h"

#include <QString>
#include <QVariant>

#include <cstddef>
#include <cstdint>

namespace V = SerialOptionValues;

// Sends the text to one of six readers, so an input exercises a single kind of value and the
// fuzzer can reach each by changing one byte. The command-line readers may refuse a text, and
// their value is checked when they accept it. The store readers have no such result and answer
// with -1 or 0 instead, so their value is checked every time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // A lone selector byte gives an empty text, which is an input for the readers too.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    switch (data[0] % 6) {
    case 0: {
        int address = -1;
        if (V::parseAddress(text, &address)) {
            fuzzCheck(address >= 0 && address <= V::kMaxAddress, "address in range");
            int again = -1;
            fuzzCheck(V::parseAddress(QString::number(address), &again) && again == address,
                      "an address reads back in decimal");
        }
        break;
    }
    case 1: {
        quint32 baud = 0;
        if (V::parseBaud(text, &baud)) {
            fuzzCheck(baud >= V::kMinBaud && baud <= V::kMaxBaud, "rate in range");
            // Ties the two readers together: a rate accepted on the command line must not be lost
            // or changed when the store returns the same text.
            fuzzCheck(V::storedBaud(QVariant(text)) == baud, "a rate given is the rate stored");
        }
        break;
    }
    case 2: {
        int parity = -1;
        if (V::parseParity(text, &parity))
            fuzzCheck(parity == V::kParityNone || parity == V::kParityOdd ||
                          parity == V::kParityEven,
                      "parity is one of three");
        break;
    }
    case 3: {
        int stopBits = -1;
        if (V::parseStopBits(text, &stopBits))
            fuzzCheck(stopBits >= V::kStopOne && stopBits <= V::kStopOneAndHalf,
                      "stop bits are one of three");
        break;
    }
    case 4: {
        const int address = V::storedAddress(QVariant(text));
        fuzzCheck(address >= -1 && address <= V::kMaxAddress, "stored address or -1");
        break;
    }
    // Reached for a remainder of 5, for example from a first byte of 11.
    default: {
        const quint32 baud = V::storedBaud(QVariant(text));
        fuzzCheck(baud == 0 || (baud >= V::kMinBaud && baud <= V::kMaxBaud), "stored rate or 0");
        break;
    }
    }
    return 0;
}
