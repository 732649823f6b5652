#pragma once

#include <QByteArray>

// The device lab replaces /sys and /dev only for a process that runs under
// umockdev's preload library, and the lab's own udev calls must see the
// testbed too, so a program that creates a lab has to be started under it.
namespace UmockdevPreload {
// Whether the preload library is loaded into this process.
bool isActive();

// Restarts this program with the preload library put first in LD_PRELOAD,
// followed by the lab's own preload when one is given (the simulated USB
// devices need it), keeping any existing entries, and AddressSanitizer's link
// order check turned off. Returns only when the restart failed or would loop.
void restartUnderPreload(char *argv[], const QByteArray &labPreload = QByteArray());
} // namespace UmockdevPreload
