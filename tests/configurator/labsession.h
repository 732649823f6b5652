#pragma once

#include "devicelab.h"
#include "fanfault.h"
#include "modalwatcher.h"
#include "tsvorlan.h"

#include <QByteArray>
#include <QList>
#include <QScopedPointer>
#include <functional>

class QSerialPort;

// One configurator window against a freshly plugged emulated fan, with a
// stand-in user for its dialogs. The fan answers at once (no USB latency, no
// flash erase time) and runs at a fixed duty, so that every reading is known;
// tests that need time on the wire set it up themselves.
class LabSession
{
public:
    static constexpr int kDuty = 40;

    LabSession();
    ~LabSession();

    // Shows the window and waits until it has listed the fan's port.
    bool start(QString *why);

    DeviceLab &lab() { return m_lab; }
    FanEmulatorModel &fan() { return m_lab.fan(); }
    TSVorlan *window() const { return m_window.data(); }
    ModalWatcher &watcher() { return *m_watcher; }
    // The window's own link to the device.
    QSerialPort *port() const;
    FanLink *link() const;
    // The product's waits shortened for a test that sits one out, in the
    // product's order: reply < first identification = poll < slow reply.
    static FanLink::Timing quickTiming();
    // The permanent status bar label with temperature and supply voltage.
    QString temperatureText() const;

    // Picks the fan's port and presses Connect.
    bool pressConnect();
    // Connects and waits until the first status poll has been answered.
    bool connectAndPoll();
    // View, Config: waits until the curve read has ended.
    bool openConfig();

    // Arms the fan with a fault written as FanFault::parse() reads it; `bytes`,
    // when given, stand for what the text cannot carry (line feeds, raw bytes).
    // A fault text that does not parse is a broken test table: it aborts.
    void injectFault(const QString &faultText, const QByteArray &bytes = QByteArray());

    // Waits until the fan has received at least `count` command lines.
    bool waitCommands(int count, int timeoutMs = 3000);
    // Waits until the status bar shows `text`.
    bool waitStatus(const QString &text, int timeoutMs = 3000);

    // Runs the event loop until `done` or `timeoutMs`. QTest::qWaitFor sleeps
    // 10 ms between its looks, which a test would pay for every round trip
    // with the fan; this wakes for every event and looks every millisecond.
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000);

    // True when the window has ended the application's event loop since the
    // last call. Qt 5 makes every event loop entered after a quit return at
    // once, so the flag is cleared again here: later dialogs must still block.
    static bool takeQuitRequest();

private:
    DeviceLab m_lab;
    QScopedPointer<TSVorlan> m_window;
    QScopedPointer<ModalWatcher> m_watcher;
};
