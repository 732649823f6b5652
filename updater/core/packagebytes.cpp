/*
 * Converts between raw package bytes and the words and text they hold, and reads fixed-length
 * pieces from a device.
 */
#include "packagebytes.h"

#include <QIODevice>
#include <QtEndian>

quint32 PackageBytes::wordAt(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

void PackageBytes::appendWord(QByteArray &out, quint32 value)
{
    char word[4];
    qToLittleEndian(value, word);
    out.append(word, 4);
}

QByteArray PackageBytes::decodeText(const QByteArray &encoded)
{
    const QByteArray decoded = QByteArray::fromBase64(encoded);
    const int nul = decoded.indexOf('\0');
    return nul < 0 ? decoded : decoded.left(nul);
}

bool PackageBytes::readExactly(QIODevice &device, qint64 count, QByteArray *out)
{
    *out = device.read(count);
    // A failed read gives an empty array, which counts as success just when count is 0, as for a
    // package without text.
    return out->size() == count;
}
