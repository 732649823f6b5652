/*
 * Turns the raw status bytes of the HID and UART bootloaders into a DFUStatus. Both decoders check
 * the length first and fill a local record, so *status changes in one assignment at the end.
 */
#include "statusdecoding.h"

#include <QtEndian>

bool decodeHidStatus(const QByteArray &payload, DFUStatus *status)
{
    if (payload.size() < kHidStatusSize)
        return false;
    const uchar *p = reinterpret_cast<const uchar *>(payload.constData());
    DFUStatus s;
    s.flags = p[0];
    s.errorCode = p[1];
    s.address = qFromLittleEndian<quint32>(p + 2);
    s.space = qFromLittleEndian<quint32>(p + 6);
    // An end address of 0x08020000 becomes a space of 0x00020000, which is 128 KiB.
    if (s.space > kFlashBase)
        s.space -= kFlashBase;
    s.boardId = qFromLittleEndian<quint32>(p + 10);
    *status = s;
    return true;
}

bool decodeUartStatus(const QByteArray &payload, DFUStatus *status)
{
    if (payload.size() != kUartStatusSize)
        return false;
    const uchar *p = reinterpret_cast<const uchar *>(payload.constData());
    DFUStatus s;
    // Byte 0 is skipped, so the fields occupy bytes 1 to 14.
    s.flags = p[1];
    s.errorCode = p[2];
    s.address = qFromLittleEndian<quint32>(p + 3);
    s.space = qFromLittleEndian<quint32>(p + 7);
    s.boardId = qFromLittleEndian<quint32>(p + 11);
    *status = s;
    return true;
}
