#include "usbflashfloor.h"

namespace {
constexpr qint64 kErasePollMicros = 100000;
constexpr qint64 kProgramPollMicros = 50000;
constexpr qint64 kKiB = 1024;
constexpr qint64 kBulkBlock = 512;
constexpr qint64 kBulkPacket = 64;
constexpr qint64 kDataPerReport = 56;

qint64 ceilDiv(qint64 a, qint64 b)
{
    return (a + b - 1) / b;
}
} // namespace

qint64 UsbFlashFloor::erasePhaseMicros(qint64 imageSize) const
{
    // The erase runs from the command's frame on; the host looks every
    // 100 ms (plus one status read) and sees it done at the first look after.
    const qint64 erase = ceilDiv(imageSize, kKiB) * m_timing.eraseMicrosPerKiB;
    const qint64 poll = kErasePollMicros + m_timing.controlMicros;
    return m_timing.frameMicros + qMax<qint64>(1, ceilDiv(erase, poll)) * poll;
}

qint64 UsbFlashFloor::confirmedReportMicros() const
{
    return m_timing.frameMicros + m_timing.controlMicros;
}

qint64 UsbFlashFloor::bulkBlockMicros(qint64 blockSize) const
{
    const qint64 transfer = ceilDiv(blockSize, kBulkPacket) * m_timing.bulkPacketMicros;
    const qint64 poll = kProgramPollMicros + m_timing.controlMicros;
    return transfer + qMax<qint64>(1, ceilDiv(m_timing.blockProgramMicros, poll)) * poll;
}

qint64 UsbFlashFloor::reportPathMicros(qint64 imageSize) const
{
    const qint64 reports = ceilDiv(imageSize, kDataPerReport);
    // Two address moves, then every data report with its confirmation.
    const qint64 addressMoves = imageSize > kDataPerReport ? 2 : 1;
    return erasePhaseMicros(imageSize) + (addressMoves + reports) * confirmedReportMicros();
}

qint64 UsbFlashFloor::bulkPathMicros(qint64 imageSize) const
{
    qint64 total = erasePhaseMicros(imageSize);
    qint64 rest = imageSize > kBulkBlock ? imageSize - kBulkBlock : 0;
    if (rest > 0)
        total += confirmedReportMicros(); // SET_ADDRESS 512
    for (; rest > 0; rest -= kBulkBlock)
        total += bulkBlockMicros(qMin(rest, kBulkBlock));
    // The wait before the first block, its address move, the block itself.
    total += kProgramPollMicros + m_timing.controlMicros;
    total += confirmedReportMicros();
    total += bulkBlockMicros(qMin(imageSize, kBulkBlock));
    return total;
}
