/*
 * Converts file names between raw bytes and QString without losing bytes that are not valid UTF-8.
 * decode() turns each such byte into a lone low surrogate, which valid text never contains, and
 * encode() turns it back into the byte. arguments() brings the command line in this way, and
 * pathForQt() gives Qt a usable path for names that its own conversion would change.
 */
#include "filenamecodec.h"

#include <QCoreApplication>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>

namespace {
// Only bytes from 0x80 up are escaped, so the units used are 0xDC80 to 0xDCFF: byte 0xFF becomes
// 0xDCFF.
constexpr ushort kEscapeBase = 0xDC00;

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

// The code point of the valid UTF-8 sequence at in[0], and its length; 0
// when the bytes there are no valid sequence (a stray continuation byte, an
// overlong form, a surrogate, beyond U+10FFFF, cut short).
int decodeSequence(const uchar *in, int available, uint *codePoint)
{
    const uchar lead = in[0];
    int length = 0;
    uint value = 0;
    uint minimum = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (length > available)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(in[i]))
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (in[i] & 0x3F);
    }
    // Catches what the lead byte alone does not show: E0 80 80 is overlong, ED A0 80 is a
    // surrogate, and F4 90 80 80 gives 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

void appendUtf8(QByteArray &out, uint value)
{
    if (value < 0x80) {
        out += char(value);
    } else if (value < 0x800) {
        out += char(0xC0 | (value >> 6));
        out += char(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += char(0xE0 | (value >> 12));
        out += char(0x80 | ((value >> 6) & 0x3F));
        out += char(0x80 | (value & 0x3F));
    } else {
        out += char(0xF0 | (value >> 18));
        out += char(0x80 | ((value >> 12) & 0x3F));
        out += char(0x80 | ((value >> 6) & 0x3F));
        out += char(0x80 | (value & 0x3F));
    }
}
} // namespace

QString FileNameCodec::decode(const QByteArray &bytes)
{
    const int length = int(bytes.size());
    QString out;
    // Enough for the whole result: no byte yields more than one UTF-16 unit, and a four-byte
    // sequence yields two.
    out.reserve(length);
    const auto *in = reinterpret_cast<const uchar *>(bytes.constData());
    for (int i = 0; i < length;) {
        if (in[i] < 0x80) {
            out += QChar(in[i++]);
            continue;
        }
        uint value = 0;
        const int used = decodeSequence(in + i, length - i, &value);
        if (used == 0) {
            // Only this one byte is consumed, and decoding resumes at the next, so a valid
            // sequence right after a bad byte is still recognised.
            out += QChar(ushort(kEscapeBase + in[i++]));
            continue;
        }
        if (value >= 0x10000) {
            out += QChar(QChar::highSurrogate(value));
            out += QChar(QChar::lowSurrogate(value));
        } else {
            out += QChar(ushort(value));
        }
        i += used;
    }
    return out;
}

QByteArray FileNameCodec::encode(const QString &text)
{
    const int length = int(text.size());
    QByteArray out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        const ushort unit = text.at(i).unicode();
        // Pairs must be tested before escapes, because the low half of a real pair can lie in the
        // escape range: U+1F480 is D83D DC80, and its second unit is not byte 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < length && text.at(i + 1).isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            out += char(unit - kEscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            // A broken pair has no bytes of its own.
            out += '?';
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

QStringList FileNameCodec::arguments(int argc, char **argv)
{
    // QCoreApplication has set the locale from the environment by now.
    if (std::strcmp(::nl_langinfo(CODESET), "UTF-8") != 0)
        return QCoreApplication::arguments();
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(decode(QByteArray(argv[i])));
    return list;
}

// A name holding an escaped byte fails this test: encode() restores the byte, while toUtf8() puts
// a replacement in its place.
bool FileNameCodec::isPlain(const QString &name)
{
    return encode(name) == name.toUtf8();
}

QString FileNameCodec::pathForQt(const QString &name)
{
    if (isPlain(name))
        return name;
    // O_PATH: no read access is asked for here; Qt's own open later meets
    // the file's permissions as it would under the name.
    const int fd = ::open(encode(name).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return name;
    // The descriptor stays open on purpose of the path, which names it and resolves only while it
    // is open in this process. If the open failed, the name itself was returned, leaving the error
    // to whoever opens it.
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}
