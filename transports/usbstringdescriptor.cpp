#include "usbstringdescriptor.h"

#include <QVector>
#include <algorithm>

bool UsbStringDescriptor::decode(const QByteArray &reply, QString *text)
{
    text->clear();
    // The descriptor's own length byte bounds what counts.
    const int length =
        reply.isEmpty() ? 0 : int(std::min<qsizetype>(reply.size(), quint8(reply.at(0))));
    if (length < 4)
        return true;
    const QByteArray body = reply.mid(2, length - 2);
    if (reply.at(3) != 0) {
        // Up to the first NUL, as Qt 5's fromLatin1(QByteArray) reads it;
        // Qt 6 would keep the NUL and what follows.
        *text = QString::fromLatin1(body.constData(), int(qstrnlen(body.constData(), body.size())));
        return true;
    }
    if (quint8(reply.at(1)) != kType) {
        qCritical("getDescriptorString: invalid return type");
        return false;
    }
    // UTF-16LE, put together unit by unit whatever the host's byte order
    // (one path for Qt 5 and 6, which moved its codecs); an odd last byte is
    // no unit.
    QVector<char16_t> units(body.size() / 2);
    for (int i = 0; i < units.size(); ++i)
        units[i] = char16_t(quint8(body.at(2 * i)) | quint8(body.at(2 * i + 1)) << 8);
    *text = QString::fromUtf16(units.constData(), int(units.size()));
    return true;
}

QString UsbStringDescriptor::fromWide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}
