#pragma once

#include <QByteArray>
#include <QtGlobal>

// The RS-485 frame on the wire: marker 7E, payload length, address, payload
// (not escaped: 7E may occur inside), and the sum modulo 256 of everything
// before it. The host's link, the device lab and the tests all frame through
// here; UARTFrameReceiver is the receiving half.
namespace UARTFrameCodec {
constexpr quint8 kMarker = 0x7E;
// Marker, length, address and checksum around the payload.
constexpr int kOverhead = 4;
// The length field has one byte.
constexpr int kMaxPayload = 255;

// The 8-bit additive checksum of size bytes.
quint8 checksum(const char *data, int size);

// The whole frame, or an empty array when the payload does not fit the length
// byte (nothing of it may reach the wire then).
QByteArray encode(quint8 address, const QByteArray &payload);

// The line synchronisation pattern the host sends once after opening the
// port, before its first frame: 55 00 55 00 7E FF 7E FF, not framed.
QByteArray syncPattern();
} // namespace UARTFrameCodec
