#include "quitprobe.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

bool takeQuitRequest()
{
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
    if (probe.exec() != -1)
        return false;
    // QCoreApplication::exec() clears the pending exit before and after it
    // runs. Not quit(): under Qt 6 it would close the windows under test.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    return true;
}
