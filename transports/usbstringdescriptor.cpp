#include "usbstringdescriptor.h"

#include <QtGlobal>
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QStringDecoder>
#else
#include <QTextCodec>
#endif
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
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 has no codec registry: UTF-16LE is built in and cannot be missing.
    QStringDecoder utf16(QStringDecoder::Utf16LE);
    *text = utf16.decode(body);
    return true;
#else
    if (QTextCodec *codec = QTextCodec::codecForName("UTF-16LE")) {
        *text = codec->toUnicode(body);
        return true;
    }
    qCritical("Cannot get codec for UTF-16LE - using lossy conversion");
    for (int i = 0; i + 1 < body.size(); i += 2)
        text->append(body.at(i + 1) == 0 ? QChar(quint8(body.at(i))) : QChar('?'));
    return true;
#endif
}
