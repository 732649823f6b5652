#pragma once

#include <QString>

// What any host pays through the device lab for a round trip to its fan:
// a bare QSerialPort loop that writes a line ("I") and blocks until the
// reply is in, with no window, no fan link and no event loop. Its ratio to
// trips x the mean modelled reply delay is the lab's and the pty's share
// (the wake-ups on both sides); a benchmark's own ratio divided by it leaves
// the product's. -1 when the port does not open or a reply does not come.
namespace BareHost {
double roundTripRatio(const QString &location, int trips, double meanReplyMs);
} // namespace BareHost
