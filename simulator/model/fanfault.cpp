/*
 * Builds faults from a kind or from a short text. parse() looks up the kind word, takes that
 * kind's defaults from make(), and then overwrites what the text spells out. A part left out of
 * the text therefore keeps its default.
 */
#include "fanfault.h"

#include "faultnames.h"

#include <QRegularExpression>

namespace {
// Both parse() and kindNames() read this table, so a new kind needs an entry here to be accepted
// and listed.
constexpr FaultName<FanFault::Kind> kKindNames[] = {
    {"noreply", FanFault::NoReply},
    {"late", FanFault::LateReply},
    {"split", FanFault::SplitReply},
    {"emptylines", FanFault::ExtraEmptyLines},
    {"crlf", FanFault::CarriageReturn},
    {"garbage", FanFault::Garbage},
    {"letter", FanFault::WrongLetter},
    {"badrecord", FanFault::BadRecord},
    {"wrongindex", FanFault::WrongIndexRecord},
    {"unplug", FanFault::Unplug},
};
} // namespace

// Sets parameters for the kinds that use them. The count stays at 1, so the fault acts once unless
// the caller changes it.
FanFault FanFault::make(Kind kind, char command, int skip)
{
    FanFault fault;
    fault.kind = kind;
    fault.command = command;
    fault.skip = skip;
    switch (kind) {
    case LateReply:
        // Beyond the host's usual 500 ms reply window.
        fault.micros = 600000;
        break;
    case SplitReply:
        fault.pieces = 3;
        // Long enough for the host to see each piece in a read of its own.
        fault.micros = 20000;
        break;
    case ExtraEmptyLines:
        fault.pieces = 2;
        break;
    case Garbage:
        // A burst of line noise that ends in a line feed, as after a glitch.
        fault.bytes = QByteArray("\xa5\x5a\x00\xff~", 5) + '\n';
        break;
    case WrongLetter:
        fault.bytes = "X";
        break;
    default:
        break;
    }
    return fault;
}

QString FanFault::kindNames()
{
    return FaultNames::join(kKindNames);
}

// "split:t=4" takes the split defaults, matches "t" and raises the pieces from 3 to 4, still 20000
// microseconds apart.
FanFault FanFault::parse(const QString &faultText, QString *error)
{
    // The groups are kind, letter, skip, count and value. Their order is fixed, so a skip has to
    // come before a count.
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z]+)(?::(.))?(?:@(\\d+))?(?:\\*(\\d+|all))?(?:=(.*))?$"));
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        // The fault returned on failure looks like an ordinary NoReply, so callers have to tell
        // failure by the text in *error, which success clears.
        return FanFault();
    };
    QRegularExpressionMatch match;
    QString why;
    const FaultName<Kind> *found = FaultNames::lookUp(kKindNames, pattern, faultText, &match, &why);
    if (!found)
        return fail(why);

    const QString letter = match.captured(2);
    if (!letter.isEmpty() && letter.at(0).unicode() > 0x7f)
        return fail(QStringLiteral("the command letter must be ASCII in \"%1\"").arg(faultText));
    FanFault fault = make(found->kind, letter.isEmpty() ? 0 : char(letter.at(0).unicode()),
                          match.captured(3).isEmpty() ? 0 : match.captured(3).toInt());
    fault.count = FaultNames::count(match.captured(4), fault.count);

    // An empty value counts as none: "late=" keeps the default delay.
    if (match.capturedLength(5) > 0) {
        const QString value = match.captured(5);
        bool ok = true;
        switch (fault.kind) {
        case LateReply:
            fault.micros = value.toLongLong(&ok);
            // A negative delay would move the reply ahead of its time.
            ok = ok && fault.micros >= 0;
            break;
        case SplitReply:
        case ExtraEmptyLines:
            fault.pieces = value.toInt(&ok);
            ok = ok && fault.pieces > 0 && fault.pieces <= 64;
            break;
        case Garbage:
        case WrongLetter:
            fault.bytes = value.toLatin1();
            break;
        default:
            // The remaining kinds take no value, so "noreply=1" is an error.
            ok = false;
            break;
        }
        if (!ok)
            return fail(QStringLiteral("bad value in fault \"%1\"").arg(faultText));
    }
    if (error)
        error->clear();
    return fault;
}
