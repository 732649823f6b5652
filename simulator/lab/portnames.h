#pragma once

#include <QString>

namespace PortNames {
// The first "<prefix><n>" whose UUCP lock file (the one Qt's serial port takes
// when it opens the port) no live process holds. Labs in parallel processes
// share the lock directory although each has its own /dev, so two of them
// must not both offer ttyACM0.
QString firstFree(const QString &prefix);
} // namespace PortNames
