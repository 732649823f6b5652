#include "barehost.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <cstdio>
#include <cstdlib>

// The least a command-line program that talks to the fan costs: a Qt Core
// program that opens the port named on its command line, makes the given
// number of round trips ("I", each blocking until the reply is in) and
// exits. bench_cli_cycle runs two of them, with the read's and the write's
// round trips, as the floor of a curve cycle that includes its two process
// starts and port opens through the device lab.
//   bench_bare_client PORT TRIPS
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const int trips = std::atoi(argv[2]);
    QSerialPort port;
    port.setPortName(QString::fromLocal8Bit(argv[1]));
    port.setBaudRate(115200);
    if (trips < 1 || !port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], qPrintable(port.errorString()));
        return 1;
    }
    if (!BareHost::roundTrips(port, trips)) {
        std::fprintf(stderr, "no reply from %s\n", argv[1]);
        return 1;
    }
    return 0;
}
