// The preset parser on any file content, its flags line included.
#include "fuzzcheck.h"
#include "presetformat.h"

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>

// Parses any bytes as a preset and checks both outcomes. A refused preset must be empty and name a
// line that could really be at fault. An accepted one is written out and parsed again, once
// without flags and once with them, and must come back with the same points. The date written is
// fixed, so the same input gives the same text on each run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    const PresetParseResult result = parsePreset(content);
    fuzzCheck(result.flags >= -1 && result.flags <= 3, "flags are -1 or 0 to 3");
    if (!result.ok) {
        fuzzCheck(result.points.isEmpty(), "a refused preset carries no points");
        fuzzCheck(result.flags == -1, "a refused preset carries no flags");
        const QString trimmed = result.invalidLine.trimmed();
        fuzzCheck(!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#')),
                  "the refused line is neither blank nor a comment");
        return 0;
    }
    if (result.flags >= 0)
        fuzzCheck(content.toLower().contains("flags"), "flags come from a flags line");
    for (const CurvePoint &p : result.points)
        fuzzCheck(p.isInRange(), "every point is one the table accepts");
    // What the program writes for these points reads back the same, with and
    // without a flags line.
    static const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
    // Without a flags argument the text must read back as -1, which keeps "no flags" apart from
    // flags of 0.
    const PresetParseResult again = parsePreset(formatPreset(result.points, when));
    fuzzCheck(again.ok && again.points == result.points && again.flags == -1,
              "a written preset reads back");
    // The remainder covers the four valid flags, so a first byte of 35 gives 3; the size test
    // keeps an empty input from being indexed.
    const int written = size > 0 ? data[0] % 4 : 0;
    const PresetParseResult withFlags = parsePreset(formatPreset(result.points, when, written));
    fuzzCheck(withFlags.ok && withFlags.points == result.points && withFlags.flags == written,
              "written flags read back, the flags line a comment");
    return 0;
}
