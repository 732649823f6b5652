/*
 * Looks for a fan's port on a single-shot timer after an update, until the port opens or the time
 * is up. Opening does not end the wait: identified() does, with the change of version, while
 * lookAgain() resumes the search when the link drops before that. One clock, started in start(),
 * measures the whole wait, so reopening gains no extra time.
 */
#include "fanreturnwatch.h"

#include "serialportcatalog.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <utility>

namespace {
// How often a fan coming back from its bootloader is looked for.
constexpr int kReturnLookMs = 250;
} // namespace

FanReturnWatch::FanReturnWatch(Opener open, QObject *parent)
    : QObject(parent), m_open(std::move(open))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FanReturnWatch::look);
}

void FanReturnWatch::start(const Origin &before, int timeoutMs)
{
    m_origin = before;
    m_timeoutMs = timeoutMs;
    m_waiting = true;
    m_clock.start();
    emit message(tr("Waiting for the fan on %1…").arg(before.port));
    m_timer.start(0);
}

void FanReturnWatch::cancel()
{
    m_waiting = false;
    m_timer.stop();
}

bool FanReturnWatch::lookAgain()
{
    if (!m_waiting)
        return false;
    // A loss this late ends the wait without failed(); the false result is the caller's sign of
    // it.
    if (m_clock.elapsed() >= m_timeoutMs) {
        m_waiting = false;
        return false;
    }
    m_timer.start(kReturnLookMs);
    return true;
}

void FanReturnWatch::identified(const QString &versionText)
{
    if (!m_waiting)
        return;
    // Back from the update: what it changed, at a glance.
    m_waiting = false;
    const QString unknown = tr("unknown");
    emit message(tr("Firmware %1 → %2")
                     .arg(m_origin.firmware.isEmpty() ? unknown : m_origin.firmware,
                          versionText.isEmpty() ? unknown : versionText));
}

QString FanReturnWatch::returnedPort() const
{
    // With a serial number the name is ignored, so a fan that left as COM3 and returns as COM5 is
    // found; without one, the name alone decides.
    for (const SerialPortEntry &entry : SerialPortCatalog::list()) {
        // Another device may have taken the old name meanwhile.
        if (m_origin.serialNumber.isEmpty() ? entry.portName == m_origin.port
                                            : entry.serialNumber == m_origin.serialNumber)
            return entry.portName;
    }
    return QString();
}

// Every kReturnLookMs until the port is back and opens; the identification
// that follows shows the new version.
void FanReturnWatch::look()
{
    if (!m_waiting)
        return;
    const QString port = returnedPort();
    QString error;
    if (!port.isEmpty() && m_open(port, &error)) {
        // No timer is set here and m_waiting stays on: identified() or lookAgain() takes it
        // further.
        emit message(tr("Waiting for the fan on %1…").arg(port));
        return;
    }
    // Tested after the attempt, so one look happens even with a timeout of 0; with 10000 ms, a
    // miss at 9900 leads to one more look near 10150.
    if (m_clock.elapsed() < m_timeoutMs) {
        m_timer.start(kReturnLookMs);
        return;
    }
    m_waiting = false;
    emit message(tr("The fan did not come back on %1").arg(m_origin.port));
    QString text =
        tr("The fan did not come back on %1 within %2 seconds after its new firmware was started.")
            .arg(m_origin.port)
            .arg(m_timeoutMs / 1000);
    // The error comes from this last look alone and stays empty when the port was not listed.
    if (!error.isEmpty())
        text += QLatin1Char(' ') + tr("The last attempt to open it said: %1").arg(error);
    text += QStringLiteral("\n\n") +
            tr("Check its USB cable and plug it in again, then choose its port and press Connect. "
               "If it stays in its bootloader, start the updater again with \"%1 --dfu\".")
                .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    emit failed(tr("Firmware Update"), text);
}
