#include "filenamecodec.h"

namespace {
constexpr int kUtf8Mib = 106;
// Outside the range IANA assigns.
constexpr int kPrivateMib = 0x7F10;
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
        value = (value << 6) | (in[i] & 0x3F);
    }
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

void FileNameCodec::installIfUtf8()
{
    QTextCodec *system = QTextCodec::codecForLocale();
    if (system && system->mibEnum() == kUtf8Mib)
        QTextCodec::setCodecForLocale(new FileNameCodec);
}

QByteArray FileNameCodec::name() const
{
    return QByteArrayLiteral("x-vorlan2-utf-8-file-names");
}

int FileNameCodec::mibEnum() const
{
    return kPrivateMib;
}

QString FileNameCodec::convertToUnicode(const char *in, int length, ConverterState *) const
{
    QString out;
    out.reserve(length);
    const auto *bytes = reinterpret_cast<const uchar *>(in);
    for (int i = 0; i < length;) {
        if (bytes[i] < 0x80) {
            out += QChar(bytes[i++]);
            continue;
        }
        uint value = 0;
        const int used = decodeSequence(bytes + i, length - i, &value);
        if (used == 0) {
            out += QChar(ushort(kEscapeBase + bytes[i++]));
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

QByteArray FileNameCodec::convertFromUnicode(const QChar *in, int length,
                                             ConverterState *state) const
{
    QByteArray out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
        const ushort unit = in[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < length && in[i + 1].isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, in[i + 1].unicode()));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            out += char(unit - kEscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            // A broken pair has no bytes of its own.
            out += state && state->flags & ConvertInvalidToNull ? '\0' : '?';
            if (state)
                ++state->invalidChars;
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}
