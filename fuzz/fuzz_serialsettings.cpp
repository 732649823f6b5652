// The RS-485 line and device address as the settings store hands them back,
// with the repair: the input is the store's group as anybody may have edited
// it, one "Key=Value" a line (values as text, as an INI file gives them).
// Whatever it holds, the line read is one a port takes, the corrections
// written back read the same again with nothing left to correct, and the
// address is one a device could have, or none.
#include "fuzzcheck.h"
#include "rs485options.h"
#include "serialoptionvalues.h"
#include "serialportsettings.h"

#include <QString>
#include <QStringList>
#include <QVariantHash>

#include <cstddef>
#include <cstdint>

namespace {
using S = SerialPortSettings;

bool usable(const S &s)
{
    return s.baud >= SerialOptionValues::kMinBaud && s.baud <= SerialOptionValues::kMaxBaud &&
           S::isValidDataBits(s.dataBits) && S::isValidParity(s.parity) &&
           S::isValidFlowControl(s.flowControl) && S::isValidStopBits(s.stopBits);
}

bool same(const S &a, const S &b)
{
    return a.baud == b.baud && a.dataBits == b.dataBits && a.parity == b.parity &&
           a.flowControl == b.flowControl && a.stopBits == b.stopBits;
}

// One read of the store, its corrections written into it; how many there were.
S readInto(QVariantHash &store, const QString &group, int *corrections)
{
    *corrections = 0;
    return S::read(
        group, [&store](const QString &key) { return store.value(key); },
        [&store, corrections](const QString &key, int value) {
            store.insert(key, value);
            ++*corrections;
        });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString group = Rs485Options::kSettingsGroup;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    QVariantHash store;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            store.insert(group + QLatin1Char('/') + line.left(equals), line.mid(equals + 1));
    }

    int corrections = 0;
    const S first = readInto(store, group, &corrections);
    fuzzCheck(usable(first), "the stored line is one a port takes");
    fuzzCheck(corrections <= 5, "at most one correction per value");
    const S second = readInto(store, group, &corrections);
    fuzzCheck(same(first, second), "corrections read back unchanged");
    fuzzCheck(corrections == 0, "nothing left to correct");
    // The hash form reads what the store form read.
    fuzzCheck(same(S::fromHash(store, group), first), "both forms read alike");

    const int address = SerialOptionValues::storedAddress(store.value(Rs485Options::addressKey()));
    fuzzCheck(address >= -1 && address <= SerialOptionValues::kMaxAddress,
              "a stored address or none");
    return 0;
}
