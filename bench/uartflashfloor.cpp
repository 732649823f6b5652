#include "uartflashfloor.h"

#include "uartframecodec.h"

#include <algorithm>

namespace {
constexpr int kBitsPerByte = 10;
constexpr double kEraseSettleMicros = 500000;
constexpr double kErasePollMicros = 100000;
constexpr double kProgramPollMicros = 50000;
// The status reply: 15 bytes of payload in a frame.
constexpr int kStatusReplyBytes = 15 + UARTFrameCodec::kOverhead;

enum class Phase
{
    Checks,  // the package and idle checks before the erase
    Erasing, // after the erase request
    Address, // after a set-address request: the first poll at once
    Polling, // after a poll for an address that was not there yet
    Data,    // after a data block
};
} // namespace

UartFlashFloor::UartFlashFloor(int baud, int turnaroundMicros)
    : m_byteMicros(kBitsPerByte * 1e6 / baud), m_turnaround(turnaroundMicros)
{
}

void UartFlashFloor::compute(const QList<UARTMessage> &frames)
{
    m_floor = m_waits = m_wire = 0;
    m_dataBlocks = m_polls = 0;
    double now = 0;
    double lineFree = 0;
    Phase phase = Phase::Checks;
    bool firstErasePoll = true;
    for (const UARTMessage &frame : frames) {
        const QByteArray &payload = frame.payload;
        const double requestWire = (payload.size() + UARTFrameCodec::kOverhead) * m_byteMicros;
        m_wire += requestWire;
        const bool isStatus = payload == QByteArray(1, '\x03');
        if (!isStatus) {
            // Written at once; it keeps the line busy while the host goes on.
            const double start = std::max(now, lineFree);
            lineFree = start + requestWire;
            if (payload.startsWith(QByteArray::fromHex("0102")) && payload.size() == 2) {
                phase = Phase::Erasing;
                firstErasePoll = true;
            } else if (payload.startsWith(QByteArray::fromHex("0101"))) {
                phase = Phase::Address;
            } else if (payload.startsWith('\x02')) {
                phase = Phase::Data;
                ++m_dataBlocks;
            }
            continue;
        }
        double wait = 0;
        switch (phase) {
        case Phase::Erasing:
            wait = kErasePollMicros + (firstErasePoll ? kEraseSettleMicros : 0);
            firstErasePoll = false;
            break;
        case Phase::Address:
            phase = Phase::Polling;
            break;
        case Phase::Polling:
        case Phase::Data:
            wait = kProgramPollMicros;
            break;
        case Phase::Checks:
            break;
        }
        ++m_polls;
        m_waits += wait;
        now += wait;
        const double start = std::max(now, lineFree);
        const double heard = start + requestWire;
        const double replyWire = kStatusReplyBytes * m_byteMicros;
        m_wire += replyWire;
        now = heard + m_turnaround + replyWire;
        lineFree = now;
    }
    m_floor = now;
}
