#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class DeviceLab;

// The emulated board through a firmware update, as the real one goes: "D"
// restarts the fan emulator into its USB bootloader, which enumerates a
// moment later; starting a complete firmware brings the fan emulator back,
// identifying with the version that the flashed image carries. (A restart
// request brings the bootloader back by itself.)
class DeviceLifecycle : public QObject
{
    Q_OBJECT

public:
    // delayMs: how long the board takes to come back on the bus.
    DeviceLifecycle(DeviceLab &lab, int delayMs, QObject *parent = nullptr);

    // A firmware build carries its version string in its image, as
    // "fw <version>" (the sample packages: "fw 3.3Z"); the first one found
    // is the version the firmware identifies with. Empty when there is none.
    static QString firmwareVersionIn(const QByteArray &image);

private:
    void enterBootloader();
    void startFirmware();

    DeviceLab &m_lab;
    int m_delayMs;
};
