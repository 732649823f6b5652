// The flags line of the command-line tool's presets ("# flags: N") on any
// file content.
#include "fuzzcheck.h"
#include "presetformat.h"

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    const int flags = parsePresetFlags(content);
    fuzzCheck(flags >= -1 && flags <= 3, "flags are -1 or 0 to 3");
    if (flags >= 0)
        fuzzCheck(content.toLower().contains("flags"), "flags come from a flags line");

    // A preset the tool writes gives its flags back, and its points too.
    const PresetParseResult points = parsePreset(content);
    if (!points.ok)
        return 0;
    static const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
    const int written = size > 0 ? data[0] % 4 : 0;
    const QByteArray preset = formatPreset(points.points, when, written);
    fuzzCheck(parsePresetFlags(preset) == written, "written flags read back");
    const PresetParseResult again = parsePreset(preset);
    fuzzCheck(again.ok && again.points == points.points, "the flags line is a comment");
    return 0;
}
