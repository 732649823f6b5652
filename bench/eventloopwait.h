#pragma once

#include <QEventLoop>
#include <QTimer>
#include <functional>

// Runs the event loop the window runs in until `done` (looked at every 5 ms
// from a timer of that loop) or `timeoutMs`; whether it is done.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    look.start(5);
    if (!done())
        loop.exec();
    return done();
}
