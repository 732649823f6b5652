/*
 * Runs the tool as a child process and keeps its output for the tests. start() clears the previous
 * run's results and launches the child; waitForFinished() polls until it ends, then stores the
 * remaining output and the exit status. Output gathers in m_out and m_err, and events() parses
 * m_out afresh on each call, so it also works while the child is running.
 */
#include "cliprocess.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <csignal>
#include <sys/resource.h>

LimitedProcess::LimitedProcess()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The limit is read when the child starts, so it may be set at any time before start().
    setChildProcessModifier([this] { limitChild(); });
#endif
}

void LimitedProcess::limitChild()
{
    if (fileSizeLimit < 0)
        return;
    ::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are equal, and both they and the ignored signal survive exec into the
    // tool.
    const struct rlimit limit = {rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

CliProcess::CliProcess()
{
    m_process.setProgram(QStringLiteral(VORLAN2_CLI_EXE));
}

void CliProcess::start(const QStringList &arguments)
{
    m_out.clear();
    m_err.clear();
    m_status = -1;
    // This process's environment as it is now, with the test hooks.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VORLAN2_TEST_PAUSE_MS"), QStringLiteral("5"));
    // At 0 the variable is not touched, so an inherited value stays in force.
    if (m_limitMs > 0)
        environment.insert(QStringLiteral("VORLAN2_TEST_LIMIT_MS"), QString::number(m_limitMs));
    m_process.setProcessEnvironment(environment);
    m_process.setArguments(arguments);
    m_process.start();
    // processId() is valid once the child has started, which an interrupt() right after start()
    // needs.
    m_process.waitForStarted();
}

void CliProcess::collect()
{
    // Each read drains the pipe, so the pieces are appended.
    m_out += m_process.readAllStandardOutput();
    m_err += m_process.readAllStandardError();
}

bool CliProcess::waitForFinished(int timeoutMs)
{
    // The test's own events run meanwhile: a board's way through its
    // bootloader and back (DeviceLifecycle) is timed in this thread.
    QElapsedTimer timer;
    timer.start();
    bool ended = false;
    while (!ended && timer.elapsed() < timeoutMs) {
        // The wait also returns false when the child had already ended, for instance noticed by
        // processEvents(); the state tells that from a mere 20 ms timeout.
        ended = m_process.waitForFinished(20) || m_process.state() == QProcess::NotRunning;
        QCoreApplication::processEvents();
    }
    if (!ended) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    collect();
    // A crash counts as ended but still gives -1.
    m_status = ended && m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    // A sanitizer's report in the tool only changes its exit status, which
    // the test then calls a wrong result; the report itself belongs in the
    // test's log, where CI shows it.
    if (m_err.contains("WARNING: ThreadSanitizer") || m_err.contains("ERROR: AddressSanitizer") ||
        m_err.contains("runtime error:") || m_err.contains("ERROR: LeakSanitizer"))
        qWarning().noquote() << "the tool's standard error:\n" << QString::fromLocal8Bit(m_err);
    return ended;
}

int CliProcess::run(const QStringList &arguments, int timeoutMs)
{
    start(arguments);
    waitForFinished(timeoutMs);
    return m_status;
}

void CliProcess::interrupt(int signalNumber)
{
    ::kill(static_cast<pid_t>(m_process.processId()), signalNumber ? signalNumber : SIGINT);
}

QList<QJsonObject> CliProcess::events(bool *allValid) const
{
    QList<QJsonObject> result;
    if (allValid)
        *allValid = true;
    for (const QByteArray &line : m_out.split('\n')) {
        // The piece after the final newline is empty and is not an invalid line.
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        // A line still half received fails here and parses on a later call.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            if (allValid)
                *allValid = false;
            continue;
        }
        result.append(document.object());
    }
    return result;
}

QJsonObject CliProcess::resultEvent() const
{
    QJsonObject last;
    for (const QJsonObject &event : events()) {
        if (event.value(QStringLiteral("event")).toString() == QLatin1String("result"))
            last = event;
    }
    return last;
}
