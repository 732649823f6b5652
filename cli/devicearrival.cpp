/*
 * Handles the --wait option and polls for a device with a repeating timer. withWaitValue() has to
 * run on the arguments before they are parsed, read() turns the value into a limit, and start()
 * then asks present() at once and on each timer tick.
 */
#include "devicearrival.h"

#include <QCommandLineParser>
#include <QMetaObject>

namespace {
const char kWaitOption[] = "wait";
}

DeviceArrival::DeviceArrival(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &DeviceArrival::look);
}

void DeviceArrival::addOption(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
        QLatin1String(kWaitOption),
        QStringLiteral("Wait for a device to be plugged in (at most SECONDS when given)."),
        QStringLiteral("seconds")));
}

QStringList DeviceArrival::withWaitValue(const QStringList &arguments)
{
    QStringList result = arguments;
    for (QString &argument : result) {
        // The option is declared with a value, so a bare --wait would swallow the next argument or
        // be refused as the last one.
        if (argument == QLatin1String("--wait"))
            argument = QStringLiteral("--wait=0");
    }
    return result;
}

bool DeviceArrival::read(const QCommandLineParser &parser, int *limitMs, QString *error)
{
    *limitMs = -1;
    if (!parser.isSet(QLatin1String(kWaitOption)))
        return true;
    const QString value = parser.value(QLatin1String(kWaitOption));
    bool ok = false;
    const int seconds = value.toInt(&ok);
    if (!ok || seconds < 0 || seconds > kMaxSeconds) {
        *error = tr("--wait=SECONDS takes a whole number of seconds up to %1 (--wait alone "
                    "waits without limit): %2")
                     .arg(kMaxSeconds)
                     .arg(value);
        return false;
    }
    *limitMs = seconds * 1000;
    return true;
}

void DeviceArrival::start(const std::function<bool()> &present, int limitMs)
{
    m_present = present;
    m_limitMs = limitMs;
    m_clock.start();
    if (m_present()) {
        // Queued, so ended() arrives after start() returned. The timer never ran, so isWaiting()
        // is false meanwhile.
        QMetaObject::invokeMethod(this, &DeviceArrival::ended, Qt::QueuedConnection);
        return;
    }
    emit waiting();
    m_timer.start();
}

void DeviceArrival::look()
{
    // The device is looked for before the clock, so one that shows up on the last tick still
    // counts.
    if (m_present() || (m_limitMs > 0 && m_clock.elapsed() >= m_limitMs)) {
        m_timer.stop();
        emit ended();
    }
}
