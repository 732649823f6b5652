/*
 * Measures blocking round trips on a plain serial port. One function makes the trips; the other
 * opens the port, times them all together and divides by the expected reply time.
 */
#include "barehost.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <cstdio>

bool BareHost::roundTrips(QSerialPort &port, int trips)
{
    for (int i = 0; i < trips; ++i) {
        port.write("I\n");
        port.flush();
        QByteArray line;
        // A reply may arrive in pieces, so reading goes on until a newline; the 2000 ms limit
        // applies to each wait.
        while (!line.endsWith('\n')) {
            if (!port.waitForReadyRead(2000))
                return false;
            line += port.readAll();
        }
    }
    return true;
}

double BareHost::printRoundTripRatio(const QString &location, double meanReplyMs)
{
    const int trips = 90;
    QSerialPort port;
    port.setPortName(location);
    port.setBaudRate(115200);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "bare host: cannot open %s: %s\n", qPrintable(location),
                     qPrintable(port.errorString()));
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    if (!roundTrips(port, trips)) {
        std::fprintf(stderr, "bare host: no reply from %s\n", qPrintable(location));
        return -1;
    }
    // Nanoseconds become milliseconds: with a mean of 2 ms the divisor is 180 ms, so 198 ms
    // measured gives 1.1.
    const double ratio = clock.nsecsElapsed() / 1e6 / (trips * meanReplyMs);
    std::printf("bare host: %d round trips from a QSerialPort loop that waits for each reply, "
                "ratio %.3f (the lab's and the pty's share)\n",
                trips, ratio);
    return ratio;
}
