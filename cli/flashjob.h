#pragma once

#include "updateengine.h"
#include "updatetypes.h"

#include <QObject>
#include <QString>

// One device's firmware update for the tool: the update engine run in one go
// (find the bootloader, check the package, erase, write, launch unless told
// not to), with no question asked. Several jobs run side by side, each with
// its own engine and worker thread.
class FlashJob : public QObject
{
    Q_OBJECT

public:
    // label names the device in progress lines.
    FlashJob(const UpdateTarget &target, const QString &label, const QString &file, bool launch,
             QObject *parent = nullptr);

    QString label() const { return m_label; }
    bool isDone() const { return m_done; }
    const UpdateOutcome &outcome() const { return m_outcome; }
    QString packageText() const { return m_engine.packageText(); }
    QString description() const { return m_engine.description(); }

    // Where the update is recorded (UpdateEngine::setHistory).
    void setHistory(UpdateHistory *history) { m_engine.setHistory(history); }

    void start();
    // Stops at the next safe step (UpdateEngine::stop).
    void stop();

signals:
    void progress(const QString &label, const QString &phase, int percent);
    void done(FlashJob *job);
    void historyUnwritable(const QString &message);

private:
    void finish(const UpdateOutcome &outcome);

    UpdateEngine m_engine;
    QString m_label;
    QString m_file;
    bool m_launch = true;
    bool m_done = false;
    UpdateOutcome m_outcome;
};
