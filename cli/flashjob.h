#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "zarada_runner.h"

// One device's firmware update through the updater's runner and worker, in
// the window's order: find the bootloader, read its status and description,
// check the package against it, erase and write, and launch the new firmware.
// Several jobs run side by side, each with its own runner and thread.
class FlashJob : public QObject
{
    Q_OBJECT

public:
    enum Outcome
    {
        Pending,
        Flashed,    // written (and launched, unless asked not to)
        NotFound,   // the bootloader could not be opened
        Refused,    // the package does not fit this device; nothing was erased
        Failed,     // erased, then stopped: the device stays in its bootloader
        Interrupted // stopped on request after the erase began
    };

    // label names the device in progress lines; setup holds the worker's
    // setup parameters for it.
    FlashJob(zarada_runner::Mode mode, const QString &label, const QVariantMap &setup,
             const QString &file, bool launch, QObject *parent = nullptr);

    QString label() const { return m_label; }
    Outcome outcome() const { return m_outcome; }
    // The worker's messages, in order, for a job that did not succeed.
    QString errorText() const { return m_errors.join(QStringLiteral("; ")); }
    QString packageText() const { return m_packageText; }
    QString description() const { return m_description; }
    bool isDone() const { return m_outcome != Pending; }
    // Whether the erase had begun: from then on the old firmware is gone.
    bool eraseBegan() const { return m_erasing; }

    void start();
    // Stops at the next safe step: before the erase nothing is done at all;
    // after it, the worker ends its flash and the device keeps an image
    // without its first block, which it never starts.
    void stop();

signals:
    void progress(const QString &label, const QString &phase, int percent);
    void done(FlashJob *job);

private:
    void onResult(int command, bool success);
    void onInfo(int type, const QVariant &data);
    void onError(int code, const QVariant &data);
    void finish(Outcome outcome);

    zarada_runner m_runner;
    QString m_label;
    QVariantMap m_setup;
    QString m_file;
    bool m_launch = true;
    bool m_stopRequested = false;
    bool m_erasing = false;
    Outcome m_outcome = Pending;
    QStringList m_errors;
    QString m_packageText;
    QString m_description;
};
