#pragma once

#include <QString>

class QSerialPort;

// What any host pays through the device lab for a round trip to its fan:
// a bare QSerialPort loop that writes a line ("I") and blocks until the
// reply is in, with no window, no fan link and no event loop.
namespace BareHost {
// `trips` such round trips on an open port; false when a reply does not come.
bool roundTrips(QSerialPort &port, int trips);

// Ninety of them on the port at `location`, timed; their ratio to trips x
// the mean modelled reply delay is the lab's and the pty's share (the
// wake-ups on both sides), and a benchmark's own ratio divided by it leaves
// the product's. Printed as a line of the benchmark's output; -1, with the
// reason on stderr, when the port does not open or a reply does not come.
double printRoundTripRatio(const QString &location, double meanReplyMs);
} // namespace BareHost
