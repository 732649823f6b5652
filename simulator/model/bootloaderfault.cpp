/*
 * Describes faults to inject into the simulated bootloader and reads them from short texts.
 * parse() finds the kind by its word, lets make() fill in that kind's defaults and then overrides
 * them with what the text gives. matches() tells which events a fault watches; counting skips and
 * hits is left to the user of the struct.
 */
#include "bootloaderfault.h"

#include "bootloadererrors.h"
#include "faultnames.h"

#include <QRegularExpression>

namespace {
constexpr FaultName<BootloaderFault::Kind> kKindNames[] = {
    {"eraseerror", BootloaderFault::EraseError},
    {"blockerror", BootloaderFault::BlockError},
    {"statusfail", BootloaderFault::StatusFails},
    {"featurefail", BootloaderFault::FeatureStatusFails},
    {"emptystatus", BootloaderFault::EmptyStatus},
    {"busy", BootloaderFault::Busy},
    {"bulkfail", BootloaderFault::BulkFails},
    {"unplug", BootloaderFault::Unplug},
};

// The state bit that the updater counts as busy.
constexpr int kBusyBit = 0x10;
} // namespace

bool BootloaderFault::matches(Event event) const
{
    // Without a default label, a compiler can warn when a new kind is not handled here.
    switch (kind) {
    case EraseError:
        return event == Event::EraseRequest;
    case BlockError:
    case Unplug:
        return event == Event::DataBlock;
    case FeatureStatusFails:
        return event == Event::FeatureStatusRead;
    case StatusFails:
    case EmptyStatus:
    case Busy:
        return event == Event::FeatureStatusRead || event == Event::InputStatusRead;
    case BulkFails:
        return event == Event::BulkTransfer;
    }
    return false;
}

// Kinds not named in the switch keep the struct's defaults: they act once, with value 0.
BootloaderFault BootloaderFault::make(Kind kind, int skip)
{
    BootloaderFault fault;
    fault.kind = kind;
    fault.skip = skip;
    switch (kind) {
    case EraseError:
    case BlockError:
        fault.value = BootloaderErrors::kFlashOperation;
        break;
    case Busy:
        fault.value = kBusyBit;
        break;
    case FeatureStatusFails:
        // A quirk of the device, not a passing glitch.
        fault.count = -1;
        break;
    default:
        break;
    }
    return fault;
}

QString BootloaderFault::kindNames()
{
    return FaultNames::join(kKindNames);
}

BootloaderFault BootloaderFault::parse(const QString &faultText, QString *error)
{
    // For example, busy@2*4=0x10 lets two reads pass, then acts on four with value 16. Nine digits
    // at most keep the numbers within an int.
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z]+)(?:@(\\d{1,9}))?(?:\\*(\\d{1,9}|all))?(?:=(.*))?$"));
    // The fault returned on failure looks like an ordinary one, so callers have to go by the error
    // text.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return BootloaderFault();
    };
    QRegularExpressionMatch match;
    QString why;
    const FaultName<Kind> *found = FaultNames::lookUp(kKindNames, pattern, faultText, &match, &why);
    if (!found)
        return fail(why);

    BootloaderFault fault =
        make(found->kind, match.captured(2).isEmpty() ? 0 : match.captured(2).toInt());
    // Handing over the count from make() lets a kind keep its own default, such as -1 for
    // featurefail.
    fault.count = FaultNames::count(match.captured(3), fault.count);

    if (match.capturedLength(4) > 0) {
        bool ok = false;
        // Base 0: "0x10" and "16" alike.
        const int value = match.captured(4).toInt(&ok, 0);
        // Only these kinds use a value, and it has to fit in one byte. A leading zero reads as
        // octal, so 010 means 8.
        const bool takesValue =
            fault.kind == EraseError || fault.kind == BlockError || fault.kind == Busy;
        if (!takesValue || !ok || value < 0 || value > 0xFF)
            return fail(QStringLiteral("bad value in fault \"%1\"").arg(faultText));
        fault.value = value;
    }
    if (error)
        error->clear();
    return fault;
}
