#pragma once

#include "dfustatus.h"

#include <QByteArray>

// Status records as each bootloader transport carries them, decoded into the
// one DFUStatus. The USB worker reads them and the simulated bootloader's tests
// check its replies with the same code.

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

// UART: the reply to the status request, one byte longer than the HID record
// with the same fields one byte further on; its first byte is not examined.
constexpr int kUartStatusSize = 15;

// Fills *status from the payload of a status reply frame: flags, error code,
// address, space, board identifier from offset 1, little-endian words, the
// space taken as it stands. Returns false, leaving *status alone, unless the
// payload is exactly kUartStatusSize bytes: any other length is another reply.
bool decodeUartStatus(const QByteArray &payload, DFUStatus *status);
