#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// Waits for a USB bootloader to enumerate: after a fan was sent to its
// bootloader ("D"), the board comes back as a bootloader with the same serial
// number a moment later. Looks every intervalMs until the time limit; ends
// with exactly one found() or timedOut(). Runs in the thread that created it
// (HIDProxyDesktop's first use sets hidapi up there).
class BootloaderWait : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeoutMs = 10000;
    static constexpr int kIntervalMs = 200;

    explicit BootloaderWait(QObject *parent = nullptr);

    // serial: the board's serial number (empty: any bootloader); products:
    // the accepted bootloader product strings.
    void start(const QString &serial, const QStringList &products,
               int timeoutMs = kDefaultTimeoutMs);
    void cancel();
    bool isWaiting() const { return m_timer.isActive(); }

    // The bootloaders present now, as HID device names, with that serial
    // number (any when empty), each once.
    static QStringList present(const QString &serial, const QStringList &products);
    // The serial number a bootloader's HID device name carries.
    static QString serialOf(const QString &deviceName);

signals:
    void found(const QString &deviceName);
    void timedOut();

private:
    void look();

    QTimer m_timer;
    QElapsedTimer m_clock;
    QString m_serial;
    QStringList m_products;
    int m_timeoutMs = kDefaultTimeoutMs;
};
