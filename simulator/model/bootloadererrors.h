#pragma once

#include <QtGlobal>

// The bootloader's error codes in its status report, as the host's updater
// names them.
namespace BootloaderErrors {
constexpr quint8 kNone = 0;
constexpr quint8 kFlashOperation = 1;
constexpr quint8 kBusy = 2;
constexpr quint8 kInvalidAddress = 3;
constexpr quint8 kAlignment = 4;
constexpr quint8 kNotErased = 5;
constexpr quint8 kProtected = 6;
constexpr quint8 kCrc = 7;
constexpr quint8 kOverrun = 8;
} // namespace BootloaderErrors
