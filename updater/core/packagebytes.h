#pragma once

#include <QByteArray>

class QIODevice;

// The pieces both package formats are made of: unsigned 32-bit little-endian
// words and a Base64 text field.
class PackageBytes
{
public:
    // The longest text field a package may have, in bytes as stored (Base64):
    // a few lines name a firmware; a length word of up to 4 GiB would take
    // tens of seconds and gigabytes to read and would not fit on a screen.
    static constexpr quint32 kMaxTextLength = 64 * 1024;

    // The word at offset; the caller has checked that four bytes are there.
    static quint32 wordAt(const QByteArray &bytes, int offset);
    static void appendWord(QByteArray &out, quint32 value);

    // The Base64 field decoded leniently (characters outside the alphabet are
    // skipped, never an error), up to its first zero byte.
    static QByteArray decodeText(const QByteArray &encoded);

    // Reads exactly count bytes into *out; false on a short read. The caller
    // bounds count by the device's size, so a length word from a file can
    // never ask for more memory than the file holds.
    static bool readExactly(QIODevice &device, qint64 count, QByteArray *out);
};
