#pragma once

#include <QBitArray>
#include <QByteArray>
#include <QVector>
#include <QtGlobal>

// The application area of the bootloader's flash: what it holds, which bytes
// were programmed since their last erase, and every write in order. Flash can
// only be programmed once per erase, so a write over a programmed byte fails,
// as does one past the end. Not thread-safe: BootloaderModel locks.
class BootloaderFlash
{
public:
    enum class Path
    {
        Report, // report 2, 56 bytes at a time
        Bulk,   // a 512-byte block over the vendor interface
        Frame,  // a data frame of the UART bootloader, up to 248 bytes
    };
    struct Write
    {
        quint32 offset = 0;
        int length = 0;
        Path path = Path::Report;

        bool operator==(const Write &other) const
        {
            return offset == other.offset && length == other.length && path == other.path;
        }
    };

    static constexpr quint8 kErased = 0xFF;
    // The start of an image that a bootloader checks before it runs the
    // firmware: the initial stack pointer and the reset vector.
    static constexpr int kVectorBytes = 8;
    static constexpr int kMaxLoggedWrites = 100000;

    // Empties the log; the whole area holds an earlier firmware, or is erased.
    void reset(quint32 size, bool withFirmware);
    quint32 size() const { return quint32(m_bytes.size()); }

    // Erases [offset, offset + length), clipped to the area.
    void erase(quint32 offset, quint32 length);
    // 0 when the data landed; otherwise the bootloader's error code
    // (3: past the end, 5: over programmed bytes), and nothing is written.
    quint8 program(quint32 offset, const QByteArray &data, Path path);

    // The image's first bytes were programmed after the last erase.
    bool firmwareValid() const;
    QByteArray contents() const { return m_bytes; }
    QVector<Write> writes() const { return m_writes; }
    void clearWrites() { m_writes.clear(); }

private:
    QByteArray m_bytes;
    QBitArray m_programmed;
    QVector<Write> m_writes;
};
