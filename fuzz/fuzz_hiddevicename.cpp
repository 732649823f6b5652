// HID device names ("1209:7a32:VL2F-000417") as the command line and the
// device list give them back.
#include "fuzzcheck.h"
#include "hiddevicename.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// Checks the device name's parser and formatter against each other in both directions. The input
// is first parsed as a name and, if accepted, formatted again from its parts; then its bytes are
// used to make up ids and a serial, whose formatted name must parse exactly when it should.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    HidDeviceName::Parts parts;
    if (HidDeviceName::parse(name, &parts)) {
        fuzzCheck(name.size() <= HidDeviceName::kMaxLength, "a name accepted is not too long");
        fuzzCheck(!parts.serial.isEmpty(), "a name accepted has a serial");
        // Case is ignored because an id is kept as a number: 7A32 and 7a32 are both 31282.
        fuzzCheck(HidDeviceName::format(parts.vendorId, parts.productId, parts.serial)
                          .compare(name, Qt::CaseInsensitive) == 0,
                  "a name accepted is the name its parts make");
    }
    // What the device list makes reads back as its parts.
    if (size >= 4) {
        const int vendor = data[0] << 8 | data[1];
        const int product = data[2] << 8 | data[3];
        // Skips two characters, not bytes, so a four-byte UTF-8 sequence, two characters in a
        // QString, leaves an empty serial.
        const QString serial = name.mid(2);
        const QString made = HidDeviceName::format(vendor, product, serial);
        HidDeviceName::Parts back;
        const bool fits = !serial.isEmpty() && made.size() <= HidDeviceName::kMaxLength;
        fuzzCheck(HidDeviceName::parse(made, &back) == fits, "a made name reads back");
        if (fits)
            fuzzCheck(back.vendorId == vendor && back.productId == product && back.serial == serial,
                      "and gives its parts");
    }
    return 0;
}
