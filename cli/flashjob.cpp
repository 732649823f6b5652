#include "flashjob.h"

#include "zarada_worker.h"

namespace {
constexpr int kLaunchFirmware = 5;

QVariantMap fileParams(const QString &file)
{
    return QVariantMap{{QStringLiteral("file"), file}};
}
} // namespace

FlashJob::FlashJob(zarada_runner::Mode mode, const QString &label, const QVariantMap &setup,
                   const QString &file, bool launch, QObject *parent)
    : QObject(parent), m_runner(mode), m_label(label), m_setup(setup), m_file(file),
      m_launch(launch)
{
    connect(&m_runner, &zarada_runner::result, this, &FlashJob::onResult);
    connect(&m_runner, &zarada_runner::info, this, &FlashJob::onInfo);
    connect(&m_runner, &zarada_runner::error, this, &FlashJob::onError);
    connect(&m_runner, &zarada_runner::progress, this, [this](int percent) {
        emit progress(m_label, percent < 0 ? QStringLiteral("erase") : QStringLiteral("write"),
                      percent);
    });
}

void FlashJob::start()
{
    m_runner.exec(zarada_worker::Setup, m_setup);
}

void FlashJob::stop()
{
    if (isDone() || m_stopRequested)
        return;
    m_stopRequested = true;
    // Commands before the flash touch nothing: the sequence just ends after
    // the running one. The flash itself is told to stop at its next step.
    m_runner.requestStop();
}

void FlashJob::onResult(int command, bool success)
{
    if (isDone())
        return;
    if (!success) {
        switch (command) {
        case zarada_worker::Setup:
        case zarada_worker::Status:
        case zarada_worker::Info:
            finish(NotFound);
            return;
        case zarada_worker::CheckFW:
            finish(m_stopRequested ? Interrupted : Refused);
            return;
        case zarada_worker::Flash:
            // A refusal of the package comes before the erase; anything later
            // leaves the device in its bootloader.
            finish(m_stopRequested ? Interrupted : (m_erasing ? Failed : Refused));
            return;
        default:
            finish(Failed);
            return;
        }
    }
    if (m_stopRequested && command != zarada_worker::Flash) {
        finish(Interrupted);
        return;
    }
    switch (command) {
    case zarada_worker::Setup:
        m_runner.exec(zarada_worker::Status);
        return;
    case zarada_worker::Status:
        m_runner.exec(zarada_worker::Info);
        return;
    case zarada_worker::Info:
        m_runner.exec(zarada_worker::CheckFW, fileParams(m_file));
        return;
    case zarada_worker::CheckFW:
        m_erasing = false;
        m_runner.exec(zarada_worker::Flash, fileParams(m_file));
        return;
    case zarada_worker::Flash:
        // A stop that came too late to matter: the image is complete.
        if (!m_launch) {
            finish(Flashed);
            return;
        }
        m_runner.exec(zarada_worker::Reboot,
                      QVariantMap{{QStringLiteral("mode"), kLaunchFirmware}});
        return;
    case zarada_worker::Reboot:
        finish(Flashed);
        return;
    default:
        return;
    }
}

void FlashJob::onInfo(int type, const QVariant &data)
{
    if (type == zarada_worker::IDfuDescr)
        m_packageText = data.toString();
    else if (type == zarada_worker::IDescr)
        m_description = data.toString();
    // The phases a flash announces (erase first) come as texts; the status
    // record comes as a DFUStatus.
    else if (type == zarada_worker::IStatus && data.userType() == QMetaType::QString)
        m_erasing = true;
}

void FlashJob::onError(int code, const QVariant &data)
{
    // A fallback from the bulk interface to reports is not the job's failure.
    if (code == zarada_worker::ERR_COMM_NONF)
        return;
    const QString text = data.userType() == QMetaType::QString ? data.toString() : QString();
    if (!text.isEmpty())
        m_errors.append(text);
}

void FlashJob::finish(Outcome outcome)
{
    m_outcome = outcome;
    // The runner is done with its command; end its thread now rather than
    // in the destructor, so a finished device frees its handles at once.
    m_runner.abort();
    emit done(this);
}
