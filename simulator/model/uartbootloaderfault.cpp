/*
 * Turns the text form of a fault into its fields and decides which requests a fault reacts to.
 * parse() splits the text with one pattern, looks the words up in the two name tables, lets make()
 * fill in the default value for the kind, and then overwrites count and value with what the text
 * gives. The same tables feed the help texts, so a new word needs to be entered only once. Nothing
 * here changes between calls.
 */
#include "uartbootloaderfault.h"

#include "bootloadererrors.h"
#include "faultnames.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
using Request = UartBootloaderFault::Request;

constexpr FaultName<UartBootloaderFault::Kind> kKindNames[] = {
    {"silent", UartBootloaderFault::Silent},
    {"vanish", UartBootloaderFault::Vanish},
    {"writeerror", UartBootloaderFault::WriteError},
    {"eraseerror", UartBootloaderFault::EraseError},
    {"busy", UartBootloaderFault::Busy},
    {"noreply", UartBootloaderFault::NoReply},
    {"late", UartBootloaderFault::Late},
    {"badsum", UartBootloaderFault::BadChecksum},
    {"stray", UartBootloaderFault::Stray},
    {"split", UartBootloaderFault::Split},
    {"wronglen", UartBootloaderFault::WrongLength},
    {"wrongaddr", UartBootloaderFault::WrongAddress},
};

// Any and Unknown have no word here: Any comes from leaving the request out.
constexpr FaultName<Request> kRequestNames[] = {
    {"identify", Request::Identify},    {"status", Request::Status},
    {"describe", Request::Description}, {"erase", Request::Erase},
    {"address", Request::SetAddress},   {"data", Request::Data},
    {"storage", Request::Storage},      {"restart", Request::Restart},
};

// The state bit that the updater counts as busy.
constexpr int kBusyBit = 0x10;
// Beyond the host's 500 ms of slack on every reply.
constexpr int kLateMicros = 600000;

} // namespace

bool UartBootloaderFault::matches(Request heard) const
{
    // The first three kinds ignore `request`, so "busy:erase" still acts on status. For the
    // others, Any takes in Unknown requests as well.
    switch (kind) {
    case WriteError:
        return heard == Request::Data;
    case EraseError:
        return heard == Request::Erase || heard == Request::Storage;
    case Busy:
        return heard == Request::Status;
    default:
        return request == Request::Any || request == heard;
    }
}

UartBootloaderFault UartBootloaderFault::make(Kind kind, Request request, int skip)
{
    UartBootloaderFault fault;
    fault.kind = kind;
    fault.request = request;
    fault.skip = skip;
    // Kinds not listed keep value 0, which is why parse() insists on a value for WrongAddress.
    switch (kind) {
    case WriteError:
    case EraseError:
        fault.value = BootloaderErrors::kFlashOperation;
        break;
    case Late:
        fault.value = kLateMicros;
        break;
    case Stray:
        fault.value = 2;
        break;
    case Split:
        fault.value = 3;
        break;
    case WrongLength:
        fault.value = -1;
        break;
    case Busy:
        fault.value = kBusyBit;
        break;
    default:
        break;
    }
    return fault;
}

QString UartBootloaderFault::kindNames()
{
    return FaultNames::join(kKindNames);
}

QString UartBootloaderFault::requestNames()
{
    return FaultNames::join(kRequestNames);
}

UartBootloaderFault UartBootloaderFault::parse(const QString &faultText, QString *error)
{
    // "late:status@2*3=700000" gives skip 2, count 3 and value 700000. The limit of nine digits
    // keeps skip and count within an int.
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z]+)(?::([a-z]+))?(?:@(\\d{1,9}))?(?:\\*(\\d{1,9}|all))?(?:=(.*))?$"));
    // The fault returned on failure is a default Silent one, which looks like a real fault, so
    // callers have to check *error.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return UartBootloaderFault();
    };
    QRegularExpressionMatch match;
    QString why;
    const auto *kind = FaultNames::lookUp(kKindNames, pattern, faultText, &match, &why);
    if (!kind)
        return fail(why);
    Request request = Request::Any;
    if (match.capturedLength(2) > 0) {
        const auto *named = FaultNames::find(kRequestNames, match.captured(2));
        if (!named) {
            return fail(QStringLiteral("unknown request \"%1\" (known: %2)")
                            .arg(match.captured(2), requestNames()));
        }
        request = named->kind;
    }
    UartBootloaderFault fault =
        make(kind->kind, request, match.captured(3).isEmpty() ? 0 : match.captured(3).toInt());
    fault.count = FaultNames::count(match.captured(4), fault.count);

    // A bare "=" counts as no value: "late=" keeps the 600000 from make().
    if (match.capturedLength(5) > 0) {
        bool ok = false;
        // Base 0: "0x10" and "16" alike.
        const int value = match.captured(5).toInt(&ok, 0);
        // Stays false for kinds that take no value, so "silent=1" is refused. Error codes,
        // addresses and busy bits stop at 0xFF because the bootloader model casts them to quint8.
        bool inRange = false;
        switch (fault.kind) {
        case WriteError:
        case EraseError:
        case WrongAddress:
        case Busy:
            inRange = value >= 0 && value <= 0xFF;
            break;
        case Late:
            inRange = value >= 0 && value <= 60000000;
            break;
        case Stray:
            inRange = value >= 1 && value <= 64;
            break;
        case Split:
            inRange = value >= 2 && value <= 16;
            break;
        case WrongLength:
            inRange = value >= -255 && value <= 255;
            break;
        default:
            break;
        }
        if (!ok || !inRange)
            return fail(QStringLiteral("bad value in fault \"%1\"").arg(faultText));
        fault.value = value;
    } else if (fault.kind == WrongAddress) {
        return fail(QStringLiteral("wrongaddr needs the address: \"%1=ADDR\"").arg(faultText));
    }
    if (error)
        error->clear();
    return fault;
}
