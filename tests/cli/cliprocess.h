#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// A QProcess whose child may get a limit on the size of the files it writes,
// with SIGXFSZ ignored, so a write past it fails as on a full disk.
class LimitedProcess : public QProcess
{
public:
    LimitedProcess();
    qint64 fileSizeLimit = -1;

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
protected:
    // Qt 6 takes a modifier function instead of this override.
    void setupChildProcess() override
    {
        limitChild();
    }
#endif

private:
    // In the child, between fork and exec.
    void limitChild();
};

// vorlan2-cli as a process of its own, started with this process's
// environment (the lab's preloads and UMOCKDEV_DIR included), and what it
// left: exit status, standard output and error, and the JSON lines. The lab
// answers at once, so the tool's pauses are short (VORLAN2_TEST_PAUSE_MS);
// its limits for a device that does not answer are its own unless a test
// that sits one out shortens them.
class CliProcess
{
public:
    CliProcess();

    void start(const QStringList &arguments);
    // False when it did not end in time (it is killed then).
    bool waitForFinished(int timeoutMs = 60000);
    // Runs to the end; the exit status, or -1 when it did not end.
    int run(const QStringList &arguments, int timeoutMs = 60000);

    // Waits until standard output carries a JSON object for which the
    // predicate holds; false when the process ended first or time ran out.
    template <typename Predicate> bool waitForEvent(Predicate predicate, int timeoutMs);

    // SIGINT by default, as Ctrl+C sends it.
    void interrupt(int signalNumber = 0);
    // For the next start: no file may grow beyond this many bytes.
    void setFileSizeLimit(qint64 bytes) { m_process.fileSizeLimit = bytes; }
    // For the next start: the tool's limits for a silent or absent device
    // (VORLAN2_TEST_LIMIT_MS, see ToolLimits).
    void setLimits(int ms) { m_limitMs = ms; }
    // For the next start: standard output goes to this file instead.
    void setStandardOutputFile(const QString &path) { m_process.setStandardOutputFile(path); }

    int exitStatus() const { return m_status; }
    QString standardOutput() const { return QString::fromUtf8(m_out); }
    QString standardError() const { return QString::fromUtf8(m_err); }
    // Every line of standard output parsed as a JSON object; a line that is
    // not one makes *allValid false.
    QList<QJsonObject> events(bool *allValid = nullptr) const;
    // The last "result" object, or an empty one.
    QJsonObject resultEvent() const;

private:
    void collect();

    LimitedProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
    int m_status = -1;
    int m_limitMs = 0;
};

template <typename Predicate> bool CliProcess::waitForEvent(Predicate predicate, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        collect();
        for (const QJsonObject &event : events()) {
            if (predicate(event))
                return true;
        }
        if (m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(50);
    }
    return false;
}
