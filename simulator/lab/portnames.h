#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

namespace PortNames {
// The first "<prefix><n>" that neither a serial port user nor another lab
// holds, claimed for the caller while *claim lives. Labs in parallel processes
// each have their own /dev but share the UUCP lock directory where Qt's serial
// port locks the name it opens, so two of them must not both offer ttyACM0.
QString claimFirstFree(const QString &prefix, std::unique_ptr<QLockFile> *claim);
} // namespace PortNames
