/*
 * Keeps the flash bytes beside one bit per byte that says whether it was programmed since its last
 * erase. reset() sizes both arrays alike, program() tests and sets the bits and erase() clears
 * them. firmwareValid() reads the bits alone, so 0xFF written as data still counts as programmed.
 */
#include "bootloaderflash.h"

#include "bootloadererrors.h"

#include <algorithm>

namespace {
// What an earlier firmware left in the area, so that a test tells it from a
// new image and from erased flash.
constexpr char kOldFirmware = char(0x5A);
} // namespace

void BootloaderFlash::reset(quint32 size, bool withFirmware)
{
    m_bytes = QByteArray(int(size), withFirmware ? kOldFirmware : char(kErased));
    m_programmed = QBitArray(int(size), withFirmware);
    m_writes.clear();
}

void BootloaderFlash::erase(quint32 offset, quint32 length)
{
    // Summed in 64 bits, so a large length cannot wrap round to an end below the offset.
    const quint32 end = quint32(std::min<quint64>(quint64(offset) + length, size()));
    for (quint32 i = offset; i < end; ++i) {
        m_bytes[int(i)] = char(kErased);
        m_programmed.clearBit(int(i));
    }
}

quint8 BootloaderFlash::program(quint32 offset, const QByteArray &data, Path path)
{
    if (quint64(offset) + quint64(data.size()) > size())
        return BootloaderErrors::kInvalidAddress;
    // The whole range is tested before the first byte changes, so a refused write leaves bytes,
    // bits and log alone.
    for (int i = 0; i < data.size(); ++i) {
        if (m_programmed.testBit(int(offset) + i))
            return BootloaderErrors::kNotErased;
    }
    for (int i = 0; i < data.size(); ++i) {
        m_bytes[int(offset) + i] = data.at(i);
        m_programmed.setBit(int(offset) + i);
    }
    if (m_writes.size() < kMaxLoggedWrites)
        m_writes.append({offset, int(data.size()), path});
    return BootloaderErrors::kNone;
}

bool BootloaderFlash::firmwareValid() const
{
    const int vector = std::min<int>(kVectorBytes, m_programmed.size());
    for (int i = 0; i < vector; ++i) {
        if (!m_programmed.testBit(i))
            return false;
    }
    return vector > 0;
}
