#pragma once

#include "bootloaderwait.h"
#include "fanidentifywait.h"
#include "updateengine.h"
#include "updatetypes.h"

#include <QObject>
#include <QString>
#include <memory>

// One device's firmware update for the tool: the update engine run in one go
// (find the bootloader, check the package, erase, write, launch unless told
// not to), with no question asked. A running fan is first identified and
// sent to its bootloader, and after the launch it is awaited again and asked
// which firmware it now runs. Several jobs run side by side, each with its
// own engine and worker thread.
class FlashJob : public QObject
{
    Q_OBJECT

public:
    // What ended the job besides the engine's own outcome.
    enum class Failure
    {
        None,
        FanSilent,       // the running fan did not identify itself
        NoBootloader,    // "D" sent, no bootloader with its serial number came
        FanNotBack,      // launched, but the fan did not come back
        VersionMismatch, // the fan reports another version than the package names
    };

    // label names the device in progress lines.
    FlashJob(const UpdateTarget &target, const QString &label, const QString &file, bool launch,
             QObject *parent = nullptr);

    // The device is a running fan on this port, with this USB serial number
    // (its bootloader has the same one): identify it, send it to its
    // bootloader and, after the launch, wait for it and check its version.
    void setRunningFan(const QString &portName, const QString &serial);

    QString label() const { return m_label; }
    bool isDone() const { return m_done; }
    const UpdateOutcome &outcome() const { return m_outcome; }
    Failure failure() const { return m_failure; }
    // What went wrong outside the engine, in words; empty when nothing did.
    QString failureText() const { return m_failureText; }
    bool ok() const { return m_outcome.ok() && m_failure == Failure::None; }
    QString packageText() const;
    QString description() const;
    // What the bootloader said about itself (board, space), once it did.
    bool hasBootloaderStatus() const { return m_engine && m_engine->hasStatus(); }
    DFUStatus bootloaderStatus() const { return m_engine ? m_engine->status() : DFUStatus(); }
    // The bootloader announced itself (identity or HID name): an update
    // that then found nothing had replies it could not use.
    bool deviceAnswered() const { return m_engine && !m_engine->deviceName().isEmpty(); }
    // The firmware the fan identified with before the update and after the
    // launch (the version where it names one); empty when not known.
    QString firmwareBefore() const { return m_before; }
    QString firmwareAfter() const { return m_after; }

    // How messages and the history name the package (UpdateEngine::setPackageName).
    void setPackageName(const QString &name) { m_packageName = name; }
    // Where the update is recorded (UpdateEngine::setHistory).
    void setHistory(UpdateHistory *history) { m_history = history; }

    void start();
    // Stops at the next safe step (UpdateEngine::stop); a wait ends at once.
    void stop();

signals:
    void progress(const QString &label, const QString &phase, int percent);
    void done(FlashJob *job);
    void historyUnwritable(const QString &message);

private:
    void runEngine();
    void engineFinished(const UpdateOutcome &outcome);
    void fanIdentified(const FanProtocol::Identification &identification);
    void fail(Failure failure, const QString &text);
    void end();

    UpdateTarget m_target;
    std::unique_ptr<UpdateEngine> m_engine;
    FanIdentifyWait m_fanWait;
    BootloaderWait m_bootloaderWait;
    UpdateHistory *m_history = nullptr;
    QString m_label;
    QString m_file;
    QString m_packageName;
    QString m_fanPort;
    QString m_fanSerial;
    bool m_runningFan = false;
    bool m_verifying = false;
    bool m_launch = true;
    bool m_done = false;
    bool m_stopped = false;
    UpdateOutcome m_outcome;
    Failure m_failure = Failure::None;
    QString m_failureText;
    QString m_before;
    QString m_after;
};
