#include "barehost.h"

#include <QElapsedTimer>
#include <QSerialPort>

double BareHost::roundTripRatio(const QString &location, int trips, double meanReplyMs)
{
    QSerialPort port;
    port.setPortName(location);
    port.setBaudRate(115200);
    if (!port.open(QIODevice::ReadWrite))
        return -1;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < trips; ++i) {
        port.write("I\n");
        port.flush();
        QByteArray line;
        while (!line.endsWith('\n')) {
            if (!port.waitForReadyRead(2000))
                return -1;
            line += port.readAll();
        }
    }
    return clock.nsecsElapsed() / 1e6 / (trips * meanReplyMs);
}
