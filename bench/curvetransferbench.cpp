/*
 * Plays the user on the main window: it finds widgets by object name, clicks them and waits in a
 * nested event loop for the outcome. Reads and writes both pass through runTransfer, which resets
 * the counters, starts the action and fills a Sample once the expected status text appears.
 * Command arrivals come in beside this through the fan's observer and are guarded by a mutex.
 * connectWindow has to succeed before a transfer can be timed.
 */
#include "curvetransferbench.h"

#include "devicelab.h"
#include "eventloopwait.h"
#include "fanprotocol.h"
#include "timedapplication.h"
#include "tsvorlan.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QLCDNumber>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <chrono>
#include <ctime>

namespace {
constexpr int kTransferTimeoutMs = 20000;

// Counts for the calling thread alone, so a difference has meaning only when both readings are
// taken on the same thread.
qint64 threadCpuNanos()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Arrival times and transfer times share this clock, which does not jump when the system time is
// changed.
qint64 steadyNanos()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// findChild gives null when no child has both this object name and type T, so a widget renamed in
// the window has to be renamed here too.
template <typename T> T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// Takes the first two columns in row order. The order matters because readCurve compares the
// result with curve() element by element, and toInt turns a cell that is no number into 0.
QVector<CurvePoint> tablePoints(QWidget *window)
{
    QAbstractItemModel *m = child<QTableView>(window, "curveTable")->model();
    QVector<CurvePoint> points;
    for (int row = 0; row < m->rowCount(); ++row)
        points.append({m->index(row, 0).data().toInt(), m->index(row, 1).data().toInt()});
    return points;
}
} // namespace

CurveTransferBench::CurveTransferBench(DeviceLab &lab, TimedApplication &app, QObject *parent)
    : QObject(parent), m_lab(lab), m_app(app), m_window(std::make_unique<TSVorlan>())
{
    // The lock lets the fan report a command from another thread while runTransfer clears or reads
    // the list.
    m_lab.fan().setCommandObserver([this](const QByteArray &) {
        QMutexLocker lock(&m_arrivalsMutex);
        m_arrivals.append(steadyNanos());
    });
    m_window->show();
}

CurveTransferBench::~CurveTransferBench()
{
    // The observer captures this and the lab outlives the bench, so it is removed before the mutex
    // and the list are destroyed.
    m_lab.fan().setCommandObserver({});
}

QVector<CurvePoint> CurveTransferBench::curve()
{
    QVector<CurvePoint> points;
    const int last = FanProtocol::kMaxRecords - 1;
    // With 27 records last is 26: point 0 is 0 and 800, point 13 is 50 and 3270, point 26 is 100
    // and 5740.
    for (int i = 0; i <= last; ++i)
        points.append({qRound(i * 100.0 / last), 800 + i * 190});
    return points;
}

bool CurveTransferBench::connectWindow(QString *error)
{
    QWidget *w = m_window.get();
    auto *ports = child<QComboBox>(w, "portCombo");
    // An entry's text also describes the port; its data is the port's name.
    const QString name = m_lab.fanPortName();
    if (!waitUntil([&] { return ports->findData(name) >= 0; }, 5000)) {
        *error = QStringLiteral("the port list does not show %1").arg(name);
        return false;
    }
    ports->setCurrentIndex(ports->findData(name));
    child<QAbstractButton>(w, "connectButton")->click();
    // The first status poll ends with the current speed, which is never 0
    // at the fixed duty the bench sets.
    auto *rpm = child<QLCDNumber>(w, "currentRPMIndicator");
    if (!waitUntil([&] { return rpm->value() > 0; }, 5000)) {
        *error = QStringLiteral("the window did not connect: %1")
                     .arg(m_window->statusBar()->currentMessage());
        return false;
    }
    return true;
}

bool CurveTransferBench::runTransfer(const std::function<void()> &start, const QString &doneText,
                                     Sample *sample, QString *error)
{
    QStatusBar *bar = m_window->statusBar();
    // QStatusBar does not signal a text equal to the one already shown, so without this a second
    // read in a row would end unnoticed.
    bar->clearMessage();
    m_lab.fan().clearReceived();
    {
        QMutexLocker lock(&m_arrivalsMutex);
        m_arrivals.clear();
    }

    // The clock stops in the status bar's own signal, the moment the window
    // reports the transfer done, not at a later poll.
    QEventLoop loop;
    qint64 doneAt = 0;
    // The loop is the context object of both this connection and the timeout below, so neither can
    // fire into these locals after the function has returned.
    QObject::connect(bar, &QStatusBar::messageChanged, &loop, [&](const QString &text) {
        if (text == doneText) {
            doneAt = steadyNanos();
            loop.quit();
        }
    });
    QTimer::singleShot(kTransferTimeoutMs, &loop, &QEventLoop::quit);
    m_app.resetRepaintClock();
    const qint64 startAt = steadyNanos();
    const qint64 cpuAt = threadCpuNanos();
    start();
    // A transfer that ended inside start() has already called quit(), which has no effect on a
    // loop not yet running; exec() would then sit until the timeout.
    if (doneAt == 0)
        loop.exec();
    sample->guiCpuNanos = threadCpuNanos() - cpuAt;
    if (doneAt == 0) {
        *error = QStringLiteral("no \"%1\" within %2 ms (status bar: \"%3\")")
                     .arg(doneText)
                     .arg(kTransferTimeoutMs)
                     .arg(bar->currentMessage());
        return false;
    }

    sample->nanos = doneAt - startAt;
    sample->roundTrips = m_lab.fan().receivedCommands().size();
    sample->repaints = m_app.repaints();
    sample->repaintNanos = m_app.repaintNanos();
    sample->longestRepaintNanos = m_app.longestRepaintNanos();
    QMutexLocker lock(&m_arrivalsMutex);
    // n arrivals enclose n - 1 gaps: 28 commands spread over 54 ms give 54000 / 27 = 2000 µs.
    // Fewer than two arrivals have no gap and give 0.
    sample->meanGapMicros =
        m_arrivals.size() < 2
            ? 0
            : (m_arrivals.constLast() - m_arrivals.constFirst()) / 1000.0 / (m_arrivals.size() - 1);
    return true;
}

bool CurveTransferBench::readCurve(Sample *sample, QString *error)
{
    QWidget *w = m_window.get();
    // Taken before the flag is set. The flag stays set even if this transfer fails, so later calls
    // use the button.
    const bool viaMenu = !m_configShown;
    m_configShown = true;
    const bool ok = runTransfer(
        [w, viaMenu] {
            if (viaMenu)
                child<QAction>(w, "actionConfig")->trigger();
            else
                child<QAbstractButton>(w, "cfgReadButton")->click();
        },
        QStringLiteral("Config read"), sample, error);
    if (ok && tablePoints(w) != curve()) {
        *error = QStringLiteral("the table does not hold the fan's curve after the read");
        return false;
    }
    return ok;
}

bool CurveTransferBench::writeCurve(Sample *sample, QString *error)
{
    QWidget *w = m_window.get();
    const bool ok = runTransfer([w] { child<QAbstractButton>(w, "cfgWriteButton")->click(); },
                                QStringLiteral("Config written"), sample, error);
    // Compares the number of records, not their values.
    if (ok && m_lab.fan().storedRecords().size() != curve().size()) {
        *error = QStringLiteral("the fan holds %1 records after the write")
                     .arg(m_lab.fan().storedRecords().size());
        return false;
    }
    return ok;
}
