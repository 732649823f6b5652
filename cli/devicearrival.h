#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

class QCommandLineParser;

// --wait[=SECONDS]: instead of failing at once when no device is there, look
// again every kIntervalMs until one is (or the limit passes), so a line can
// start the same command before each board is plugged in.
class DeviceArrival : public QObject
{
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 250;
    static constexpr int kMaxSeconds = 24 * 3600;

    explicit DeviceArrival(QObject *parent = nullptr);

    static void addOption(QCommandLineParser &parser);
    // A bare "--wait" (no limit) in the form the parser takes: "--wait=0".
    static QStringList withWaitValue(const QStringList &arguments);
    // The limit in milliseconds: -1 when --wait is not given, 0 for no limit.
    // False with the reason for a value that is no number of seconds.
    static bool read(const QCommandLineParser &parser, int *limitMs, QString *error);

    // Ends with ended() at once when present() holds, when it holds later,
    // or when the limit passes (limitMs 0: never).
    void start(const std::function<bool()> &present, int limitMs);
    void cancel() { m_timer.stop(); }
    bool isWaiting() const { return m_timer.isActive(); }

signals:
    void waiting();
    void ended();

private:
    void look();

    std::function<bool()> m_present;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_limitMs = 0;
};
