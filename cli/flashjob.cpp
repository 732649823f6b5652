#include "flashjob.h"

namespace {
// The tool looks once: a bootloader is there when the command starts, or the
// user is told that none is. No pause after the launch either: the tool ends.
UpdateTiming toolTiming()
{
    UpdateTiming timing;
    timing.searchAttempts = 1;
    timing.searchIntervalMs = 0;
    timing.rebootSettleMs = 0;
    return timing;
}
} // namespace

FlashJob::FlashJob(const UpdateTarget &target, const QString &label, const QString &file,
                   bool launch, QObject *parent)
    : QObject(parent), m_engine(target, toolTiming()), m_label(label), m_file(file),
      m_launch(launch)
{
    connect(&m_engine, &UpdateEngine::progress, this, [this](int percent) {
        emit progress(m_label, percent < 0 ? QStringLiteral("erase") : QStringLiteral("write"),
                      percent);
    });
    connect(&m_engine, &UpdateEngine::updateFinished, this, &FlashJob::finish);
    connect(&m_engine, &UpdateEngine::historyUnwritable, this, &FlashJob::historyUnwritable);
}

void FlashJob::start()
{
    m_engine.run(m_file, m_launch);
}

void FlashJob::stop()
{
    if (!m_done)
        m_engine.stop();
}

void FlashJob::finish(const UpdateOutcome &outcome)
{
    m_outcome = outcome;
    m_done = true;
    // End the worker thread now rather than at the end of the command, so a
    // finished device frees its handles at once.
    m_engine.shutdown();
    emit done(this);
}
