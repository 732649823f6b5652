// The preset parser on any file content.
#include "fuzzcheck.h"
#include "presetformat.h"

#include <QByteArray>
#include <QDateTime>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), int(size));
    const PresetParseResult result = parsePreset(content);
    if (!result.ok) {
        fuzzCheck(result.points.isEmpty(), "a refused preset carries no points");
        const QString trimmed = result.invalidLine.trimmed();
        fuzzCheck(!trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#')),
                  "the refused line is neither blank nor a comment");
        return 0;
    }
    for (const CurvePoint &p : result.points)
        fuzzCheck(p.isInRange(), "every point is one the table accepts");
    // What the program writes for these points reads back the same.
    static const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
    const PresetParseResult again = parsePreset(formatPreset(result.points, when));
    fuzzCheck(again.ok && again.points == result.points, "a written preset reads back");
    return 0;
}
