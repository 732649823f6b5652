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
    // QCoreApplication::exec() clears the pending quit before and after it runs.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    return true;
}
