/*
 * Turns the --rs485 options into a configured bus and an adapter plugged into the lab. addTo()
 * registers the options on the caller's parser, read() checks what that parser found and stores
 * it, and plugInto() works from the stored values. They have to run in that order, with the
 * parser's own parsing between the first two. A step that fails puts a message in *error and
 * stops, without undoing what it has already stored or set up.
 */
#include "rs485simoptions.h"

#include "devicelab.h"
#include "rs485adapterdevice.h"
#include "rs485busmodel.h"
#include "uartbootloaderfault.h"

#include <QCommandLineParser>
#include <cstdio>
#include <memory>

// The board and erase defaults in the help come from the same constants as the members, so they
// cannot drift apart. The 115200 is typed by hand and has to follow the initialiser of m_baud in
// the header.
Rs485SimOptions::Rs485SimOptions()
    : m_busOption(QStringLiteral("rs485"),
                  QStringLiteral("Plug in a USB RS-485 adapter (/dev/ttyUSB<n>) with a UART "
                                 "bootloader at each of these addresses on its bus, e.g. 5 or "
                                 "1,0x1f,200."),
                  QStringLiteral("addresses")),
      m_baudOption(QStringLiteral("rs485-baud"),
                   QStringLiteral("Bit rate the bus's devices listen at (default 115200)."),
                   QStringLiteral("rate")),
      m_boardOption(QStringLiteral("rs485-board"),
                    QStringLiteral("Board identifier the bootloaders report (default 0x%1).")
                        .arg(UartBootloaderModel::kDefaultBoardId, 0, 16),
                    QStringLiteral("id")),
      m_eraseOption(QStringLiteral("rs485-erase"),
                    QStringLiteral("Flash erase time of the bootloaders per 1 KiB page, in "
                                   "microseconds (default %1).")
                        .arg(UartBootloaderTiming().eraseMicrosPerKiB),
                    QStringLiteral("us")),
      m_faultOption(QStringLiteral("rs485-fault"),
                    QStringLiteral("Inject a fault into a bootloader on the bus; see above. "
                                   "Repeatable."),
                    QStringLiteral("fault")),
      m_board(UartBootloaderModel::kDefaultBoardId),
      m_eraseMicrosPerKiB(UartBootloaderTiming().eraseMicrosPerKiB)
{
}

QString Rs485SimOptions::helpText()
{
    // At the default 115200 baud these formulas give about 87 microseconds per byte and, for a
    // scan, about 43 ms per address.
    return QStringLiteral(
        "RS-485 (--rs485): the bus runs at --rs485-baud; a byte takes 10 bit times on\n"
        "the wire both ways; a scan's replies come in slots of 5000000 / baud ms per\n"
        "address. Faults (--rs485-fault, repeatable):\n"
        "  [ADDR/]KIND[:REQUEST][@SKIP][*COUNT|*all][=VALUE]\n"
        "  ADDR     the bootloader it applies to (default: every one)\n"
        "  KIND     silent (request not heard), vanish (hears nothing more),\n"
        "           writeerror and eraseerror (VALUE: the error code, default 1),\n"
        "           busy (VALUE: state bits, default 0x10); on the reply: noreply,\n"
        "           late (VALUE: micros, default 600000), badsum, stray (VALUE: bytes,\n"
        "           default 2), split (VALUE: pieces, default 3), wronglen (VALUE:\n"
        "           bytes more, default -1), wrongaddr (VALUE: the address)\n"
        "  REQUEST  identify, status, describe, erase, address, data, storage,\n"
        "           restart (default: any); a reply fault on a request without a\n"
        "           reply acts on the device's next reply\n"
        "Examples: 5/silent:status@2, vanish:data@3, badsum:data@1, writeerror=7");
}

void Rs485SimOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOptions({m_busOption, m_baudOption, m_boardOption, m_eraseOption, m_faultOption});
}

bool Rs485SimOptions::read(const QCommandLineParser &parser, QString *error)
{
    const auto bad = [&](const QCommandLineOption &option) {
        *error =
            tr("Invalid value for --%1: %2").arg(option.names().constFirst(), parser.value(option));
        return false;
    };
    if (parser.isSet(m_busOption)) {
        const QStringList parts =
            parser.value(m_busOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &part : parts) {
            bool ok = false;
            // Base 0 reads C prefixes: "0x1f" is 31 and "010" is 8. Trimming lets "1, 5" through;
            // 255 and negative numbers are refused.
            const uint address = part.trimmed().toUInt(&ok, 0);
            if (!ok || address > 254)
                return bad(m_busOption);
            m_addresses << quint8(address);
        }
        // Empty parts were skipped by the split, so a value such as "," gets here without an
        // address and is refused too.
        if (m_addresses.isEmpty())
            return bad(m_busOption);
    }
    bool ok = true;
    if (parser.isSet(m_baudOption)) {
        // Base 10 here, so a 0x prefix is refused, unlike for addresses and the board identifier.
        m_baud = parser.value(m_baudOption).toInt(&ok);
        if (!ok || m_baud < 50 || m_baud > 12000000)
            return bad(m_baudOption);
    }
    if (parser.isSet(m_boardOption)) {
        m_board = parser.value(m_boardOption).toUInt(&ok, 0);
        if (!ok)
            return bad(m_boardOption);
    }
    if (parser.isSet(m_eraseOption)) {
        m_eraseMicrosPerKiB = parser.value(m_eraseOption).toInt(&ok);
        if (!ok || m_eraseMicrosPerKiB < 0 || m_eraseMicrosPerKiB > 10000000)
            return bad(m_eraseOption);
    }
    m_faults = parser.values(m_faultOption);
    for (const QString &fault : qAsConst(m_faults)) {
        QString why;
        // Parsed just for the check; the result is dropped. The text up to the first slash is cut
        // off: "5/silent:status@2" is checked as "silent:status@2". Without a slash indexOf()
        // gives -1, and mid(0) keeps the whole text. plugInto() hands the full text, address
        // included, to the bus, which can still refuse it.
        UartBootloaderFault::parse(fault.mid(fault.indexOf(QLatin1Char('/')) + 1), &why);
        if (!why.isEmpty()) {
            *error = tr("Invalid fault: %1").arg(why);
            return false;
        }
    }
    // This has to come after the addresses are read, because wanted() looks at them.
    if (!m_faults.isEmpty() && !wanted()) {
        *error = tr("--rs485-fault needs a bus: --rs485 ADDR[,ADDR...]");
        return false;
    }
    return true;
}

QString Rs485SimOptions::plugInto(DeviceLab &lab, Rs485BusModel &bus, bool trace,
                                  QString *error) const
{
    bus.setBaud(m_baud);
    UartBootloaderTiming timing;
    timing.eraseMicrosPerKiB = m_eraseMicrosPerKiB;
    for (const quint8 address : m_addresses) {
        UartBootloaderModel &device = bus.addBootloader(address);
        device.setBoardId(m_board);
        device.setTiming(timing);
    }
    // Faults follow the bootloaders because a fault applies to one of them, or to all of them when
    // it names no address.
    for (const QString &fault : m_faults) {
        if (!bus.injectFault(fault, error))
            return QString();
    }
    if (trace) {
        bus.setTraceObserver([](const QByteArray &text) {
            std::fprintf(stderr, "vorlan2-sim: rs485 %s\n", text.constData());
        });
    }
    auto adapter = std::make_unique<Rs485AdapterDevice>(bus);
    // Taken before the move below, after which adapter is null.
    const QString node = adapter->nodeName();
    if (!lab.addDevice(std::move(adapter), error))
        return QString();
    return node;
}
