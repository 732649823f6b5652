#pragma once

#include "bootloadermodel.h"
#include "deviceids.h"
#include "devicelab.h"
#include "hidproxy.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

// The host's side of the bootloader protocol in its smallest form, for tests
// that drive the lab's bootloader through the HID transport.
namespace BootloaderHost {
// The payload of command report 1: the code and its argument, little-endian.
inline QByteArray command(quint8 code, quint32 argument = 0)
{
    QByteArray payload(5, '\0');
    payload[0] = char(code);
    qToLittleEndian(argument, payload.data() + 1);
    return payload;
}

// A new bootloader on the lab's bus: as constructed, but answering at once.
inline bool plugFresh(DeviceLab &lab, int board = 0)
{
    lab.unplugBootloader(board);
    BootloaderModel &model = lab.bootloader(board);
    model.reset();
    // reset() gives every board the first board's serial number.
    model.setSerialNumber(DeviceLab::boardSerial(model.serialNumber(), board));
    model.setTiming(BootloaderTiming::instant());
    return lab.plugBootloader(board);
}

// Opens the first HID device of the maker; false when there is none.
inline bool open(HIDProxy &proxy)
{
    const QStringList names =
        proxy.devices(QString::fromLatin1(DeviceIds::kManufacturer), QString());
    return !names.isEmpty() && proxy.setDevice(names.first());
}

// The status payload of feature report 3, or empty when the read fails.
inline QByteArray status(HIDProxy &proxy)
{
    QByteArray out;
    return proxy.getFeature(BootloaderModel::kStatusBytes, out, BootloaderModel::kStatusReport)
               ? out
               : QByteArray();
}

inline quint8 stateFlags(HIDProxy &proxy)
{
    const QByteArray bytes = status(proxy);
    return bytes.isEmpty() ? 0xFF : quint8(bytes.at(0));
}
} // namespace BootloaderHost
