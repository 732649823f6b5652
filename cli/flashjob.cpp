#include "flashjob.h"

#include "fanprotocol.h"
#include "toollimits.h"

#include <QMetaObject>

namespace {
// The tool looks once: a bootloader is there when the command starts (or has
// come after "D"), or the user is told that none is. No pause after the
// launch either: the fan is awaited by its own wait.
UpdateTiming toolTiming()
{
    UpdateTiming timing = UpdateTiming().withTestPauses();
    timing.searchAttempts = 1;
    timing.searchIntervalMs = 0;
    timing.rebootSettleMs = 0;
    return timing;
}

// The version a fan identification or a package text names ("3.3Z"), in
// the fan's own notation; empty when it names none.
QString versionIn(const QString &text)
{
    return FanProtocol::parseIdentification(text.toLatin1()).versionText;
}

// A limit in whole seconds, as the messages give it.
int seconds(int ms)
{
    return (ms + 999) / 1000;
}
} // namespace

FlashJob::FlashJob(const UpdateTarget &target, const QString &label, const QString &file,
                   bool launch, QObject *parent)
    : QObject(parent), m_target(target), m_label(label), m_file(file), m_launch(launch)
{
    m_fanWait.link().setTiming(ToolLimits::fanTiming());
    connect(&m_fanWait, &FanIdentifyWait::identified, this, &FlashJob::fanIdentified);
    connect(&m_fanWait, &FanIdentifyWait::timedOut, this, [this](const QString &error) {
        const QString why = error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error);
        if (m_verifying)
            fail(Failure::FanNotBack,
                 tr("the firmware was written and started, but the fan did not come back "
                    "within %1 s%2")
                     .arg(seconds(ToolLimits::fanReturnMs()))
                     .arg(why));
        else
            fail(Failure::FanSilent,
                 tr("the fan did not identify itself%1; nothing was changed").arg(why));
    });
    connect(&m_bootloaderWait, &BootloaderWait::found, this, [this](const QString &name) {
        m_target.device = name;
        runEngine();
    });
    connect(&m_bootloaderWait, &BootloaderWait::timedOut, this, [this] {
        fail(Failure::NoBootloader,
             tr("the fan was sent to its bootloader, but no bootloader with serial number %1 "
                "appeared within %2 s: check the USB connection and run the command again")
                 .arg(m_fanSerial.isEmpty() ? tr("(none)") : m_fanSerial)
                 .arg(seconds(ToolLimits::bootloaderMs())));
    });
}

void FlashJob::setRunningFan(const QString &portName, const QString &serial)
{
    m_runningFan = true;
    m_fanPort = portName;
    m_fanSerial = serial;
}

QString FlashJob::packageText() const
{
    return m_engine ? m_engine->packageText() : QString();
}

QString FlashJob::description() const
{
    return m_engine ? m_engine->description() : QString();
}

void FlashJob::start()
{
    if (!m_runningFan) {
        runEngine();
        return;
    }
    emit progress(m_label, QStringLiteral("identify"), -1);
    // The port as listed now.
    m_fanWait.start(QString(), m_fanPort, ToolLimits::fanIdentifyMs());
}

void FlashJob::fanIdentified(const FanProtocol::Identification &identification)
{
    const QString version =
        identification.versionText.isEmpty() ? identification.text : identification.versionText;
    if (m_verifying) {
        m_fanWait.link().close();
        m_after = version;
        const QString expected = versionIn(packageText());
        if (!expected.isEmpty() && identification.versionText != expected) {
            fail(Failure::VersionMismatch,
                 tr("the fan reports %1 after flashing %2").arg(version, expected));
            return;
        }
        end();
        return;
    }
    m_before = version;
    m_target.firmwareBefore = identification.text;
    if (m_stopped) {
        m_fanWait.link().close();
        return;
    }
    m_fanWait.link().enterBootloader();
    emit progress(m_label, QStringLiteral("wait-bootloader"), -1);
    m_bootloaderWait.start(m_fanSerial, m_target.products, ToolLimits::bootloaderMs());
}

void FlashJob::runEngine()
{
    m_engine = std::make_unique<UpdateEngine>(m_target, toolTiming());
    connect(m_engine.get(), &UpdateEngine::progress, this, [this](int percent) {
        emit progress(m_label, percent < 0 ? QStringLiteral("erase") : QStringLiteral("write"),
                      percent);
    });
    connect(m_engine.get(), &UpdateEngine::updateFinished, this, &FlashJob::engineFinished);
    connect(m_engine.get(), &UpdateEngine::historyUnwritable, this, &FlashJob::historyUnwritable);
    m_engine->setHistory(m_history);
    m_engine->setPackageName(m_packageName);
    m_engine->run(m_file, m_launch);
    if (m_stopped)
        m_engine->stop();
}

void FlashJob::engineFinished(const UpdateOutcome &outcome)
{
    m_outcome = outcome;
    // End the worker thread now rather than at the end of the command, so a
    // finished device frees its handles at once.
    m_engine->shutdown();
    if (m_runningFan && m_launch && outcome.ok() && !m_stopped) {
        m_verifying = true;
        emit progress(m_label, QStringLiteral("wait-fan"), -1);
        m_fanWait.start(m_fanSerial, m_fanPort, ToolLimits::fanReturnMs());
        return;
    }
    end();
}

void FlashJob::stop()
{
    if (m_done)
        return;
    m_stopped = true;
    if (m_engine && !m_verifying) {
        m_engine->stop();
        return;
    }
    // A wait ends at once: before "D" nothing was sent, after it the device
    // sits in its bootloader untouched; after the launch the firmware is in.
    m_fanWait.cancel();
    m_bootloaderWait.cancel();
    if (!m_verifying) {
        m_outcome = UpdateOutcome();
        m_outcome.kind = UpdateOutcome::Kind::Cancelled;
        m_outcome.state = UpdateOutcome::DeviceState::Untouched;
        QMetaObject::invokeMethod(this, &FlashJob::end, Qt::QueuedConnection);
        return;
    }
    fail(Failure::FanNotBack,
         tr("the firmware was written and started; interrupted before the fan came back"));
}

void FlashJob::fail(Failure failure, const QString &text)
{
    if (m_done)
        return;
    m_failure = failure;
    m_failureText = text;
    end();
}

void FlashJob::end()
{
    if (m_done)
        return;
    m_fanWait.cancel();
    m_bootloaderWait.cancel();
    m_done = true;
    emit done(this);
}
