#include "benchstats.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVector>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

// Starts the configurator (vorlan2) and a minimal Qt 5 main window with a
// menu, a label and a status bar, built the same way, alternately on the same
// X display, and compares what each costs from the exec to the first window
// mapped, painted and the process idle: CPU time, wall time, peak RSS.

namespace {
using Clock = std::chrono::steady_clock;

struct Start
{
    bool ok = false;
    double cpuMs = 0;
    double mapMs = 0;  // exec to the first top-level window mapped
    double idleMs = 0; // exec to the last CPU time spent before the idle pause
    long peakRssKiB = 0;
};

double msSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// CPU time of every thread of the process so far, in ns (scheduler clock).
qint64 processRuntimeNs(pid_t pid)
{
    qint64 total = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            total += stat.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

class Display
{
public:
    Display() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        // Every top-level window mapped on this display is reported.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_ok = true;
    }
    ~Display() { xcb_disconnect(m_connection); }
    bool isValid() const { return m_ok; }

    // Drops the events of an earlier start.
    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            free(event);
    }
    // True once a top-level window has been mapped; waits at most `ms`.
    bool waitMapped(int ms)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const bool mapped = (event->response_type & ~0x80) == XCB_MAP_NOTIFY;
                free(event);
                if (mapped)
                    return true;
            }
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&fd, 1, 5);
        }
        return false;
    }

private:
    xcb_connection_t *m_connection;
    bool m_ok = false;
};

// `withoutGl`: started with Qt's X11 OpenGL integration off, as vorlan2
// starts itself.
Start runOnce(Display &display, const QByteArray &program, int quietMs, bool withoutGl = false)
{
    Start start;
    display.drain();
    const Clock::time_point begin = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return start;
    if (pid == 0) {
        if (withoutGl)
            ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
        char *const argv[] = {const_cast<char *>(program.constData()), nullptr};
        ::execv(program.constData(), argv);
        std::_Exit(127);
    }
    const bool mapped = display.waitMapped(30000);
    start.mapMs = msSince(begin, Clock::now());
    // Painted and idle: the process spends no CPU time for `quietMs`.
    qint64 runtime = processRuntimeNs(pid);
    Clock::time_point lastBusy = Clock::now();
    while (mapped && msSince(lastBusy, Clock::now()) < quietMs &&
           msSince(begin, Clock::now()) < 30000) {
        ::usleep(5000);
        const qint64 now = processRuntimeNs(pid);
        if (now != runtime) {
            runtime = now;
            lastBusy = Clock::now();
        }
    }
    start.idleMs = msSince(begin, lastBusy);
    ::kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    start.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    start.peakRssKiB = usage.ru_maxrss;
    // Killed by us, not ended by itself before its window came up.
    start.ok = mapped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!start.ok)
        std::fprintf(stderr, "%s: %s\n", program.constData(),
                     mapped ? "ended by itself" : "no window mapped within 30 s");
    return start;
}

void printStart(const char *what, const Start &s)
{
    std::printf("  %-9s cpu %7.1f ms  mapped %7.1f ms  idle %7.1f ms  peak RSS %7ld KiB\n", what,
                s.cpuMs, s.mapMs, s.idleMs, s.peakRssKiB);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times the configurator's start-up to its first painted window against a minimal Qt 5 "
        "main window, on the X display in DISPLAY (xvfb-run -a for a virtual one)."));
    parser.addHelpOption();
    const QCommandLineOption pairsOption(QStringLiteral("pairs"),
                                         QStringLiteral("Starts of each program (default 15)."),
                                         QStringLiteral("n"), QStringLiteral("15"));
    const QCommandLineOption quietOption(
        QStringLiteral("quiet-ms"),
        QStringLiteral("CPU-free time after the map that counts as idle (default 300)."),
        QStringLiteral("ms"), QStringLiteral("300"));
    const QCommandLineOption smokeOption(
        QStringLiteral("smoke"), QStringLiteral("One pair only: shows that the bench still runs."));
    const QCommandLineOption programOption(
        QStringLiteral("program"),
        QStringLiteral("The configurator to start (default: this build's); for a before and "
                       "after on one display."),
        QStringLiteral("path"), QStringLiteral(VORLAN2_EXE));
    parser.addOptions({pairsOption, quietOption, smokeOption, programOption});
    parser.process(app);
    const int pairs = parser.isSet(smokeOption) ? 1 : qMax(1, parser.value(pairsOption).toInt());
    const int quietMs = qBound(50, parser.value(quietOption).toInt(), 5000);

    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no X display: run it as xvfb-run -a %s\n", argv[0]);
        return 1;
    }
    Display display;
    if (!display.isValid()) {
        std::fprintf(stderr, "cannot open the X display %s\n", qgetenv("DISPLAY").constData());
        return 1;
    }
    // Both on xcb, with a settings store of their own that the first,
    // uncounted start of each fills as a user's first start would.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");

    const QByteArray product = QFile::encodeName(parser.value(programOption));
    const QByteArray reference(STARTUP_REFERENCE_EXE);
    if (!runOnce(display, product, quietMs).ok || !runOnce(display, reference, quietMs).ok ||
        !runOnce(display, reference, quietMs, true).ok)
        return 1;
    std::printf("display %s, idle after %d ms without CPU time\n", qgetenv("DISPLAY").constData(),
                quietMs);

    // vorlan2 leaves Qt's OpenGL integration unloaded, the reference as built
    // does not: the third start of each pair, the reference without it too,
    // shows what vorlan2 costs beyond a window of the same kind.
    QVector<double> cpu[3], wall[3], rss[3], pairRatios, bareRatios;
    for (int pair = 1; pair <= pairs; ++pair) {
        const Start a = runOnce(display, product, quietMs);
        const Start b = runOnce(display, reference, quietMs);
        const Start c = runOnce(display, reference, quietMs, true);
        if (!a.ok || !b.ok || !c.ok)
            return 1;
        pairRatios << a.cpuMs / b.cpuMs;
        bareRatios << a.cpuMs / c.cpuMs;
        std::printf("pair %d  cpu ratio %.3f, %.3f against the reference without OpenGL\n", pair,
                    a.cpuMs / b.cpuMs, a.cpuMs / c.cpuMs);
        printStart("vorlan2", a);
        printStart("reference", b);
        printStart("no GL ref", c);
        std::fflush(stdout);
        for (int i = 0; i < 3; ++i) {
            const Start &s = i == 0 ? a : i == 1 ? b : c;
            cpu[i] << s.cpuMs;
            wall[i] << s.idleMs;
            rss[i] << double(s.peakRssKiB);
        }
    }
    std::printf("median cpu %.1f ms against %.1f ms (%.3f), wall to idle %.1f ms against %.1f ms "
                "(%.3f), peak RSS %.0f KiB against %.0f KiB (%.3f), over %d pairs\n",
                median(cpu[0]), median(cpu[1]), median(cpu[0]) / median(cpu[1]), median(wall[0]),
                median(wall[1]), median(wall[0]) / median(wall[1]), median(rss[0]), median(rss[1]),
                median(rss[0]) / median(rss[1]), pairs);
    std::printf("against the reference without OpenGL: cpu %.1f ms (%.3f, median of the pairs "
                "%.3f), wall to idle %.1f ms (%.3f), peak RSS %.0f KiB (%.3f)\n",
                median(cpu[2]), median(cpu[0]) / median(cpu[2]), median(bareRatios),
                median(wall[2]), median(wall[0]) / median(wall[2]), median(rss[2]),
                median(rss[0]) / median(rss[2]));
    // Each pair ran back to back, so a slower spell of the machine (other
    // load, the clock speed) moves both of its starts: the median of the
    // pairs' ratios follows the product, the ratio of the medians less so.
    std::printf("ratio %.3f\n", median(pairRatios));
    return 0;
}
