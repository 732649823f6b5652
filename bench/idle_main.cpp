#include "appidentity.h"
#include "eventloopwait.h"
#include "fanlink.h"
#include "tsvorlan.h"
#include "umockdevpreload.h"
#include "vorlan2resources.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLCDNumber>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <unistd.h>

// The configurator's main window connected to the lab's fan and polling it
// every 2 s, as it sits on a desk: how much of one core the process takes.
// The lab runs in a process of its own (vorlan2-sim), so its work is not
// counted; the umockdev preload's share in this process is.

namespace {
constexpr double kBudgetPercent = 0.1;
constexpr char kInLabMarker[] = "VORLAN2_BENCH_IDLE_IN_LAB";

double cpuMs(clockid_t clock)
{
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs the event loop for `ms` with nothing of the bench's own waking it.
void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Restarts this program inside the lab: one fan, the modelled USB latency, no
// modem-line emulation (a per-call cost a real port does not have).
int restartInLab(char *argv[])
{
    if (qEnvironmentVariableIsSet(kInLabMarker)) {
        std::fprintf(stderr, "started by vorlan2-sim, yet the umockdev preload is not loaded\n");
        return 1;
    }
    qputenv(kInLabMarker, "1");
    QVector<char *> args = {const_cast<char *>(VORLAN2_SIM_EXE),
                            const_cast<char *>("--no-modem-control"),
                            const_cast<char *>("--no-bootloader"),
                            const_cast<char *>("--duty"),
                            const_cast<char *>("50"),
                            const_cast<char *>("--"),
                            const_cast<char *>("/proc/self/exe")};
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 1;
    self[length] = '\0';
    args.last() = self;
    for (int i = 1; argv[i]; ++i)
        args << argv[i];
    args << nullptr;
    ::execv(VORLAN2_SIM_EXE, args.data());
    std::perror(VORLAN2_SIM_EXE);
    return 1;
}
} // namespace

int main(int argc, char *argv[])
{
    if (!UmockdevPreload::isActive())
        return restartInLab(argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    QApplication app(argc, argv);
    initVorlan2Resources();
    setCoreApplicationIdentity();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The configurator connected to the lab's fan and polling: CPU share."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Time measured (default 60)."),
                                           QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption smokeOption(
        QStringLiteral("smoke"), QStringLiteral("Measures 6 s: shows that the bench still runs."));
    parser.addOptions({secondsOption, smokeOption});
    parser.process(app);
    const int seconds =
        parser.isSet(smokeOption) ? 6 : qBound(4, parser.value(secondsOption).toInt(), 3600);

    TSVorlan window;
    window.show();
    auto *ports = window.findChild<QComboBox *>(QStringLiteral("portCombo"));
    const auto fanEntry = [ports] {
        return ports->findText(QStringLiteral("Vorlan2 Fan Emulator"), Qt::MatchContains);
    };
    if (!waitUntil([&] { return fanEntry() >= 0; }, 5000)) {
        std::fprintf(stderr, "the port list shows no fan emulator\n");
        return 1;
    }
    ports->setCurrentIndex(fanEntry());
    window.findChild<QAbstractButton *>(QStringLiteral("connectButton"))->click();
    auto *rpm = window.findChild<QLCDNumber *>(QStringLiteral("currentRPMIndicator"));
    if (!waitUntil([rpm] { return rpm->value() > 0; }, 5000)) {
        std::fprintf(stderr, "the window did not connect\n");
        return 1;
    }
    auto *link = window.findChild<FanLink *>();
    int polls = 0;
    QObject::connect(link, &FanLink::currentSpeedRead, [&polls] { ++polls; });
    // The start-up's own work (first paint, the first poll) has settled.
    idleFor(1000);

    polls = 0;
    const double processBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double guiBefore = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer clock;
    clock.start();
    idleFor(seconds * 1000);
    const double wallMs = clock.nsecsElapsed() / 1e6;
    const double processMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    const double guiMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - guiBefore;

    const int expectedPolls = int(wallMs / FanLink::kPollIntervalMs);
    if (!link->isOpen() || polls < expectedPolls - 1) {
        std::fprintf(stderr, "%d polls answered in %.0f ms, %d expected; link %s\n", polls, wallMs,
                     expectedPolls, link->isOpen() ? "open" : "closed");
        return 1;
    }
    const double share = processMs / wallMs * 100;
    std::printf("%.1f s connected, %d polls: process %.2f ms CPU (GUI thread %.2f ms), %.3f ms "
                "per poll, %.4f %% of one core (budget %.2f %%)\n",
                wallMs / 1e3, polls, processMs, guiMs, processMs / qMax(1, polls), share,
                kBudgetPercent);
    std::printf("ratio %.3f\n", share / kBudgetPercent);
    return 0;
}
