/*
 * Sends one broadcast identify on a serial line and gathers the replies for as long as the address
 * slots last. start() opens the link and fixes the time window; collect() then runs on incoming
 * data, while tick() reports progress and closes the scan. m_link is set just while a scan runs,
 * so closeLink() is the one way out for failure, cancel, completion and destruction.
 */
#include "uartbusscan.h"

#include "uartbootloadercodec.h"
#include "uartcommunicator.h"
#include "uartmessage.h"
#include "zarada_uart_worker.h"

#include <algorithm>
#include <climits>

namespace {
using Codec = UartBootloaderCodec;
// The adapter's own delay on top of the slots (USB polls, the last reply's
// wire time).
constexpr int kGraceMs = 100;
} // namespace

UartBusScan::UartBusScan(QObject *parent) : QObject(parent)
{
    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, &UartBusScan::tick);
}

UartBusScan::~UartBusScan()
{
    closeLink();
}

bool UartBusScan::start(const QString &port, quint32 baud, const QVariantHash &line, QString *error)
{
    closeLink();
    m_devices.clear();
    m_malformed = 0;
    // Zero, or a rate too large for the int that setBaud() is given, falls back to the default,
    // and the slot time is worked out from the rate really used.
    const quint32 rate =
        baud > 0 && baud <= quint32(INT_MAX) ? baud : quint32(UARTCommunicator::kDefaultBaud);
    m_slotMs = Codec::identifySlotMs(rate);
    // At 115200 bit/s this is 256 * 43 + 100 = 11108 ms.
    m_windowMs = qint64(Codec::kScanSlots) * m_slotMs + kGraceMs;
    m_link = new UARTCommunicator(this);
    m_link->setBaud(int(rate));
    if (!m_link->open(zarada_uart_worker::listedPortName(port),
                      zarada_uart_worker::lineParameters(line))) {
        *error = tr("Cannot connect to %1").arg(port);
        closeLink();
        return false;
    }
    connect(m_link, &UARTCommunicator::readyRead, this, &UartBusScan::collect);
    m_link->sendPattern();
    m_clock.start();
    m_link->sendto(UARTMessage::kBroadcast, Codec::identify());
    m_ticker.start();
    emit listening(0);
    return true;
}

void UartBusScan::cancel()
{
    closeLink();
}

void UartBusScan::closeLink()
{
    // The ticker stops first because tick() uses m_link without checking it.
    m_ticker.stop();
    if (!m_link)
        return;
    // Disconnecting first keeps a signal sent during close() from running collect() on a link that
    // is going away.
    m_link->disconnect(this);
    m_link->close();
    delete m_link;
    m_link = nullptr;
}

void UartBusScan::collect()
{
    if (!m_link)
        return;
    for (UARTMessage reply = m_link->get(); !reply.isNone(); reply = m_link->get()) {
        if (!Codec::isScanReply(reply.payload)) {
            ++m_malformed;
            continue;
        }
        // The first reply from an address is kept; later ones from it are dropped and not counted
        // as malformed.
        const bool known =
            std::any_of(m_devices.cbegin(), m_devices.cend(),
                        [&reply](const Device &d) { return d.address == reply.address; });
        if (!known)
            m_devices.append({int(reply.address), Codec::parseIdentity(reply.payload)});
    }
}

void UartBusScan::tick()
{
    const qint64 elapsed = m_clock.elapsed();
    if (elapsed < m_windowMs) {
        // With 43 ms slots, 1000 ms gives address 23. The cap is needed because the broadcast slot
        // and the grace time run on past the last device address.
        emit listening(int(std::min<qint64>(kLastAddress, elapsed / m_slotMs)));
        return;
    }
    // Whatever arrived with the last slot, before the port closes.
    m_link->readAll();
    // This has to come before closeLink(), after which collect() would return at once.
    collect();
    closeLink();
    std::sort(m_devices.begin(), m_devices.end(),
              [](const Device &a, const Device &b) { return a.address < b.address; });
    // The link is closed and the list sorted by now, so a slot can read devices() or start another
    // scan.
    emit finished();
}
