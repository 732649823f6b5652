#pragma once

#include "dfustatus.h"

#include <QByteArray>

// Status records as each bootloader transport carries them, decoded into the
// one DFUStatus. The USB worker reads them and the simulated bootloader's tests
// check its replies with the same code. (The UART record, one byte longer with
// its fields shifted by one, joins here with the UART worker.)

// USB HID: report 3, read as a feature report (or as an input report on
// bootloaders that only answer those).
constexpr int kHidStatusReportId = 3;
constexpr int kHidStatusSize = 14;

// Bootloaders that report their space as an end address in the flash's memory
// map put the application area at this base.
constexpr quint32 kFlashBase = 0x08000000;

// Fills *status from a report-3 payload (without the report ID): flags, error
// code, address, space, board identifier; little-endian words. A space of
// kFlashBase + 1 or more is taken as an address and has kFlashBase taken off;
// kFlashBase itself and smaller values are sizes as they stand. Returns false,
// leaving *status alone, when fewer than kHidStatusSize bytes came; bytes past
// the record are ignored.
bool decodeHidStatus(const QByteArray &payload, DFUStatus *status);
