#pragma once

#include <QByteArray>
#include <QString>

// The text of a USB string descriptor as a GET_DESCRIPTOR(STRING) control
// transfer returns it: a length byte, the descriptor type 3, then UTF-16LE.
// Some devices answer with 8-bit characters instead, which shows in a fourth
// byte that is not 0.
namespace UsbStringDescriptor {
constexpr quint8 kType = 3;

// False (with a critical log message) when the reply is a descriptor of
// another type; otherwise *text holds the string, empty for a reply shorter
// than 4 bytes.
bool decode(const QByteArray &reply, QString *text);
// The same strings as hidapi hands them over: wide characters, or none.
QString fromWide(const wchar_t *text);
} // namespace UsbStringDescriptor
