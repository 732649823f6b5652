#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class DeviceLab;

// The emulated board through a firmware update, as the real one goes: "D"
// restarts the fan emulator into its USB bootloader, which enumerates a
// moment later; starting a complete firmware brings the fan emulator back,
// identifying with the version that the flashed image carries. (A restart
// request brings the bootloader back by itself.) Every board of the lab goes
// its own way.
class DeviceLifecycle : public QObject
{
    Q_OBJECT

public:
    // delayMs: how long the board takes to come back on the bus.
    DeviceLifecycle(DeviceLab &lab, int delayMs, QObject *parent = nullptr);

    // Boards from `count` on have no bootloader: "D" brings their fan back.
    // Default: every board has one.
    void setBootloaderBoards(int count);

    // A firmware build carries its version string in its image, as
    // "fw <version>" (the sample packages: "fw 3.3Z"); the first one found
    // is the version the firmware identifies with. Empty when there is none.
    static QString firmwareVersionIn(const QByteArray &image);

private:
    void enterBootloader(int board);
    void startFirmware(int board);

    DeviceLab &m_lab;
    int m_delayMs;
    int m_bootloaderBoards;
};
