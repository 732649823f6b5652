#pragma once

#include "fanlink.h"
#include "fanprotocol.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

// Finds a fan emulator and reads its identification, within a time limit:
// before an update (which firmware it runs, on the link that then sends it to
// its bootloader) and after the launch (the board comes back as a fan with the
// same serial number, and says which firmware it now runs). A port that is not
// there yet, will not open or stays silent is tried again until the limit.
// Ends with exactly one identified() or timedOut().
class FanIdentifyWait : public QObject
{
    Q_OBJECT

public:
    // A board restarts, enumerates and answers within a few seconds.
    static constexpr int kDefaultTimeoutMs = 15000;
    static constexpr int kIntervalMs = 200;

    explicit FanIdentifyWait(QObject *parent = nullptr);

    // serial: the port listed with this USB serial number; when empty, the
    // port named portName.
    void start(const QString &serial, const QString &portName, int timeoutMs = kDefaultTimeoutMs);
    void cancel();
    bool isWaiting() const { return m_waiting; }
    // Open after identified(): the caller's to use or close.
    FanLink &link() { return m_link; }
    QString portName() const { return m_portName; }

signals:
    void identified(const FanProtocol::Identification &identification);
    // lastError: why the last attempt failed; empty when no port was there.
    void timedOut(const QString &lastError);

private:
    void look();
    void attemptFailed(const QString &error);
    QString currentPort() const;

    FanLink m_link;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QString m_serial;
    QString m_portName;
    QString m_lastError;
    int m_timeoutMs = kDefaultTimeoutMs;
    bool m_waiting = false;
};
