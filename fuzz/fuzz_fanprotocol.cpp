// The fan protocol's reply parsers on any payload (a reply line without its
// letter), each with what its result promises.
#include "fanprotocol.h"
#include "fuzzcheck.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {
// Offers one payload to the parsers for curve records, identifications and numbers, without first
// deciding which kind of reply it is. A payload that is not a record, or has no version, ends that
// check early, since there are no values to compare. Accepted values are checked against their
// ranges, against the payload, or by writing a record as a command and parsing it again. The three
// checks are independent of each other.
void checkRecord(const QByteArray &payload)
{
    using FanProtocol::RecordReply;
    const RecordReply record = FanProtocol::parseRecordReply(payload);
    if (record.kind != RecordReply::Record)
        return;
    fuzzCheck(record.index >= 0 && record.index < FanProtocol::kMaxRecords, "index in range");
    fuzzCheck(record.point.isInRange(), "point in range");
    const SplineCoefficients &c = record.coefficients;
    fuzzCheck(std::isfinite(c.c0) && std::isfinite(c.c1) && std::isfinite(c.c2) &&
                  std::isfinite(c.c3),
              "finite coefficients");
    fuzzCheck(record.point.speed == std::floor(c.c0), "speed is the constant term rounded down");
    // Written again as the host writes records, it names the same index and duty.
    const RecordReply again = FanProtocol::parseRecordReply(
        FanProtocol::writeRecordCommand(record.index, record.point.duty, c).mid(1));
    // The mid(1) above drops the command's first byte, because the parser takes a line without its
    // letter.
    fuzzCheck(again.kind != RecordReply::End, "a record never reads as the end");
    // An implication: a rewritten record that is refused passes, but one that is accepted must
    // carry the same index and duty.
    fuzzCheck(again.kind != RecordReply::Record ||
                  (again.index == record.index && again.point.duty == record.point.duty),
              "a rewritten record keeps index and duty");
}

void checkIdentification(const QByteArray &payload)
{
    const FanProtocol::Identification id = FanProtocol::parseIdentification(payload);
    // Decoding as UTF-8 would break this: the bytes C3 A9 are two characters in Latin-1 but one in
    // UTF-8.
    fuzzCheck(id.text.size() == payload.size(), "Latin-1: one character per byte");
    fuzzCheck(id.versionText.isEmpty() == id.version.isNull(), "a version text has a version");
    if (id.version.isNull())
        return;
    fuzzCheck(id.text.contains(id.versionText), "the version text is in the identification");
    // The last character is the letter: "3.2Z" is cut to "3.2", which must give version 3.2. The
    // text is not empty here, as the check above ties it to the version.
    fuzzCheck(QVersionNumber::fromString(id.versionText.chopped(1)) == id.version,
              "the version is the version text's");
}

void checkNumbers(const QByteArray &payload)
{
    const FanProtocol::Number speed = FanProtocol::parseSpeed(payload);
    const FanProtocol::Number flags = FanProtocol::parseFlags(payload);
    fuzzCheck(speed.ok == flags.ok, "flags and speeds are the same numbers");
    if (speed.ok) {
        bool ok = false;
        const QByteArray digits = payload.endsWith('\r') ? payload.chopped(1) : payload;
        // The conversion sets ok before && reads it. Without ok, a failed conversion, which
        // returns 0, would pass for a speed of 0.
        fuzzCheck(digits.toULongLong(&ok) == speed.value && ok, "the speed is the payload");
        // For example 1500 is 0x5DC, so its flags are 0xDC, or 220.
        fuzzCheck(flags.value == (speed.value & 0xFFu), "flags are the low byte");
    }
    // The result is not looked at; the call just has to get through any payload.
    FanProtocol::parseBoardStatus(payload);
    fuzzCheck(!FanProtocol::isFactoryResetConfirmation(payload) || payload == "E7305",
              "only the code confirms a factory reset");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), int(size));
    checkRecord(payload);
    checkIdentification(payload);
    checkNumbers(payload);
    return 0;
}
