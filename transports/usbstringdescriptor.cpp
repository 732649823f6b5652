#include "usbstringdescriptor.h"

#include <QTextCodec>
#include <QtGlobal>
#include <algorithm>

bool UsbStringDescriptor::decode(const QByteArray &reply, QString *text)
{
    text->clear();
    // The descriptor's own length byte bounds what counts.
    const int length = reply.isEmpty() ? 0 : std::min(reply.size(), int(quint8(reply.at(0))));
    if (length < 4)
        return true;
    const QByteArray body = reply.mid(2, length - 2);
    if (reply.at(3) != 0) {
        *text = QString::fromLatin1(body);
        return true;
    }
    if (quint8(reply.at(1)) != kType) {
        qCritical("getDescriptorString: invalid return type");
        return false;
    }
    if (QTextCodec *codec = QTextCodec::codecForName("UTF-16LE")) {
        *text = codec->toUnicode(body);
        return true;
    }
    qCritical("Cannot get codec for UTF-16LE - using lossy conversion");
    for (int i = 0; i + 1 < body.size(); i += 2)
        text->append(body.at(i + 1) == 0 ? QChar(quint8(body.at(i))) : QChar('?'));
    return true;
}
