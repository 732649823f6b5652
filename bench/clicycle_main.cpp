#include "appidentity.h"
#include "barehost.h"
#include "benchstats.h"
#include "bootloadertiming.h"
#include "devicelab.h"
#include "devicelifecycle.h"
#include "firmwarepackagecodec.h"
#include "umockdevpreload.h"
#include "usbflashfloor.h"
#include "usblatency.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

// Times vorlan2-cli as a user runs it, process start-up included, against the
// floors of the window's benchmarks: the curve cycle (read, then write with
// its read-back, of a 27-point curve) against round trips x mean reply delay
// as bench_curve_transfer counts them, a 128 KiB flash into the lab's USB
// bootloader against bench_usb_flash's floor of the bulk path, and a write to
// eight fans at once against the same write to one.

namespace {
// CPU time (user + system) of the children reaped so far, in ms.
double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The CPU time of the last program run: unlike its wall time, other load on
// the machine hardly changes it.
double lastCpuMs = 0;

// Runs a program to its end; the wall time in ms, or -1 when it failed.
double runProgram(const QString &program, const QStringList &arguments)
{
    // Its messages are shown only when it fails.
    QProcess process;
    // Waited for in an event loop: the lab's board lifecycle (a fan restarting
    // into its bootloader and back) runs on this thread's timers meanwhile.
    QEventLoop loop;
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    const double cpuBefore = childrenCpuMs();
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    loop.exec();
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s: exit %d\n%s", qPrintable(program),
                     qPrintable(arguments.join(' ')), process.exitCode(),
                     process.readAllStandardError().constData());
        return -1;
    }
    const double wall = clock.nsecsElapsed() / 1e6;
    lastCpuMs = childrenCpuMs() - cpuBefore;
    return wall;
}

double runCli(const QStringList &arguments)
{
    return runProgram(QStringLiteral(VORLAN2_CLI_EXE), arguments);
}

// A process start shown apart: a Qt Core program that exits at once, and the
// tool answering --version (its own start-up, no device, no settings). The
// median wall time of the first, or -1.
double printStartCosts(int rounds)
{
    QVector<double> bare, bareCpu, tool, toolCpu;
    for (int round = 0; round < rounds; ++round) {
        bare << runProgram(QStringLiteral(CORE_EXIT_EXE), {});
        bareCpu << lastCpuMs;
        tool << runCli({QStringLiteral("--version")});
        toolCpu << lastCpuMs;
        if (bare.constLast() < 0 || tool.constLast() < 0)
            return -1;
    }
    std::printf("process start (median of %d): a Qt Core program that exits at once %.1f ms "
                "(CPU %.1f ms), vorlan2-cli --version %.1f ms (CPU %.1f ms)\n",
                rounds, median(bare), median(bareCpu), median(tool), median(toolCpu));
    std::fflush(stdout);
    return median(bare);
}

// The median time of a small file's fdatasync in dir, or -1. QSerialPort
// writes and syncs a lock file in /var/lock at every open, and the read syncs
// the preset it saves: on a desktop /var/lock is on a tmpfs and costs nothing,
// on a machine where it is on the disk every open waits for the disk.
double syncMs(const QString &dir, int rounds)
{
    QVector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryFile file(dir + QStringLiteral("/bench-sync-XXXXXX"));
        if (!file.open() || file.write("12345\n") != 6 || !file.flush())
            return -1;
        QElapsedTimer clock;
        clock.start();
        if (::fdatasync(file.handle()) != 0)
            return -1;
        times << clock.nsecsElapsed() / 1e6;
    }
    return median(times);
}

// What a curve cycle spends outside the tool and the device: two process
// starts, two port lock files and the saved preset synced to disk.
struct CycleOverhead
{
    double bareStartMs = 0;
    double lockSyncMs = 0;
    double fileSyncMs = 0;
};

CycleOverhead printSyncCosts(double bareStartMs, int rounds, const QString &presetDir)
{
    CycleOverhead overhead;
    overhead.bareStartMs = bareStartMs;
    overhead.lockSyncMs = std::max(0.0, syncMs(QStringLiteral("/var/lock"), rounds));
    overhead.fileSyncMs = std::max(0.0, syncMs(presetDir, rounds));
    std::printf("file sync (median of %d): %.1f ms in /var/lock, where QSerialPort syncs the lock "
                "file of every port it opens; %.1f ms beside the presets\n",
                rounds, overhead.lockSyncMs, overhead.fileSyncMs);
    std::fflush(stdout);
    return overhead;
}

constexpr int kBoards = 8;

QVector<CurvePoint> curve27()
{
    QVector<CurvePoint> points;
    for (int i = 0; i < 27; ++i)
        points.append({i * 100 / 26, 800 + i * 250});
    return points;
}

QByteArray presetText(const QVector<CurvePoint> &points)
{
    QByteArray text;
    for (const CurvePoint &point : points)
        text += QByteArray::number(point.duty) + ',' + QByteArray::number(point.speed) + '\n';
    return text;
}

// Only board 0's fan on the bus, or all eight.
bool plugFans(DeviceLab &lab, int count)
{
    for (int board = 0; board < kBoards; ++board) {
        const bool wanted = board < count;
        if (wanted && !lab.isFanPlugged(board) && !lab.plugFan(board))
            return false;
        if (!wanted && lab.isFanPlugged(board))
            lab.unplugFan(board);
    }
    return true;
}

// read -o, then write with its read-back; the floor is every command the fan
// received (each waits for the previous reply) times the mean reply delay.
double curveRatio(DeviceLab &lab, int repeats, const QString &dir, const CycleOverhead &overhead)
{
    const double meanMs = UsbLatency::kDefaultMeanMicros / 1e3;
    const double bare = BareHost::printRoundTripRatio(lab.fanSystemLocation(), meanMs);
    if (bare < 0)
        return -1;
    const QString readFile = dir + QStringLiteral("/read.fancfg");
    const double bareStartMs = overhead.bareStartMs;
    const double outsideMs = 2 * bareStartMs + 2 * overhead.lockSyncMs + overhead.fileSyncMs;
    QVector<double> ratios, withoutStarts, withoutOutside, againstBareClients;
    for (int round = 1; round <= repeats; ++round) {
        lab.fan().clearReceived();
        const double read = runCli({QStringLiteral("read"), QStringLiteral("-o"), readFile});
        const double readCpu = lastCpuMs;
        const int readTrips = lab.fan().receivedCommands().size();
        const double write = read < 0 ? -1 : runCli({QStringLiteral("write"), readFile});
        if (write < 0)
            return -1;
        const double writeCpu = lastCpuMs;
        const int roundTrips = lab.fan().receivedCommands().size();
        // The same two processes at their barest: each starts, opens the
        // port and makes the command's round trips.
        const double bareRead = runProgram(QStringLiteral(BARE_CLIENT_EXE),
                                           {lab.fanSystemLocation(), QString::number(readTrips)});
        const double bareWrite =
            bareRead < 0
                ? -1
                : runProgram(QStringLiteral(BARE_CLIENT_EXE),
                             {lab.fanSystemLocation(), QString::number(roundTrips - readTrips)});
        if (bareWrite < 0)
            return -1;
        againstBareClients << (read + write) / (bareRead + bareWrite);
        const double floorMs = roundTrips * UsbLatency::kDefaultMeanMicros / 1e3;
        ratios << (read + write) / floorMs;
        withoutStarts << (read + write - 2 * bareStartMs) / floorMs;
        withoutOutside << (read + write - outsideMs) / floorMs;
        std::printf("curve   round %d  read %7.1f ms (CPU %.1f)  write %7.1f ms (CPU %.1f)  floor "
                    "%7.1f ms (%d round trips)  ratio %.3f  bare clients %.1f + %.1f ms\n",
                    round, read, readCpu, write, writeCpu, floorMs, roundTrips,
                    (read + write) / floorMs, bareRead, bareWrite);
        std::fflush(stdout);
    }
    const double ratio = median(ratios);
    std::printf("curve 27 points median ratio %.3f; without the two starts of a bare Qt Core "
                "program %.3f; without those, the two lock files' syncs and the preset's %.3f\n",
                ratio, median(withoutStarts), median(withoutOutside));
    std::printf("curve against the bare host: %.3f; without the two bare starts %.3f\n",
                ratio / bare, median(withoutStarts) / bare);
    std::printf("curve against two bare clients (a Qt Core program each that opens the port and "
                "makes the command's round trips, starts included): %.3f\n",
                median(againstBareClients));
    return ratio;
}

// The same write to one fan and to eight with --all.
double parallelRatio(DeviceLab &lab, int repeats, const QString &dir)
{
    const QString file = dir + QStringLiteral("/eight.fancfg");
    QFile preset(file);
    if (!preset.open(QIODevice::WriteOnly) || preset.write(presetText(curve27())) < 0)
        return -1;
    preset.close();
    QVector<double> ratios;
    for (int round = 1; round <= repeats; ++round) {
        if (!plugFans(lab, 1))
            return -1;
        const double one = runCli({QStringLiteral("write"), file});
        const double oneCpu = lastCpuMs;
        if (one < 0 || !plugFans(lab, kBoards))
            return -1;
        const double eight = runCli({QStringLiteral("write"), file, QStringLiteral("--all")});
        if (eight < 0)
            return -1;
        const double eightCpu = lastCpuMs;
        for (int board = 0; board < kBoards; ++board) {
            if (lab.fan(board).storedRecords().size() != 27) {
                std::fprintf(stderr, "fan %d does not hold the curve\n", board);
                return -1;
            }
        }
        ratios << eight / one;
        std::printf(
            "write   round %d  one fan %7.1f ms (CPU %.1f)  eight fans %7.1f ms (CPU %.1f)  "
            "ratio %.3f\n",
            round, one, oneCpu, eight, eightCpu, eight / one);
        std::fflush(stdout);
    }
    plugFans(lab, 1);
    const double ratio = median(ratios);
    std::printf("write --all to %d fans median ratio %.3f\n", kBoards, ratio);
    return ratio;
}

// The flash: the tool finds the bootloader, checks the package, erases and
// writes (left in the bootloader, so the next round finds it again).
double flashRatio(DeviceLab &lab, int repeats, int imageSize, const QString &dir)
{
    // A board is a running fan or a bootloader, never both: with its fan still
    // on the bus the tool would see two devices to flash (it takes running fans
    // to their bootloader too) and ask which one.
    if (!plugFans(lab, 0))
        return -1;
    lab.unplugBootloader();
    lab.bootloader().reset();
    lab.bootloader().setTiming(BootloaderTiming());
    lab.bootloader().setSpace(quint32(imageSize + 64 * 1024));
    if (!lab.plugBootloader()) {
        std::fprintf(stderr, "cannot plug the bootloader in\n");
        return -1;
    }
    QByteArray image(imageSize, '\0');
    QRandomGenerator random(42);
    for (char &byte : image)
        byte = static_cast<char>(random.bounded(256));
    const QString package = dir + QStringLiteral("/bench.dfu");
    QFile file(package);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(FirmwarePackageCodec::build(lab.bootloader().boardId(), QStringLiteral("bench"),
                                               image)) < 0)
        return -1;
    file.close();

    const double floorMs = UsbFlashFloor(BootloaderTiming()).bulkPathMicros(imageSize) / 1e3;
    QVector<double> ratios;
    for (int round = 1; round <= repeats; ++round) {
        const double ms = runCli({QStringLiteral("flash"), package, QStringLiteral("--no-launch")});
        if (ms < 0 || lab.bootloader().flashContents().left(imageSize) != image) {
            std::fprintf(stderr, "flash round %d failed\n", round);
            return -1;
        }
        ratios << ms / floorMs;
        std::printf("flash   round %d  %9.1f ms  floor %9.1f ms  ratio %.3f\n", round, ms, floorMs,
                    ms / floorMs);
        std::fflush(stdout);
    }
    const double ratio = median(ratios);
    std::printf("flash %d KiB median ratio %.3f\n", imageSize / 1024, ratio);
    return ratio;
}
// The same package on a running fan: the tool identifies it, sends it to
// its bootloader ("D"), waits for the bootloader, flashes, launches and waits
// for the fan to identify again. The floor adds to the plain flash's the two
// re-enumerations the lab models, the launch command's frame and the two
// identifications.
double runningFlashRatio(DeviceLab &lab, int repeats, int imageSize, const QString &dir)
{
    constexpr int kReenumerateMs = 300;
    DeviceLifecycle lifecycle(lab, kReenumerateMs);
    lab.unplugBootloader();
    if (!plugFans(lab, 1))
        return -1;
    const QString package = dir + QStringLiteral("/bench.dfu");
    const double floorMs = (UsbFlashFloor(BootloaderTiming()).bulkPathMicros(imageSize) +
                            BootloaderTiming().frameMicros + 2 * UsbLatency::kDefaultMeanMicros) /
                               1e3 +
                           2 * kReenumerateMs;
    QVector<double> ratios;
    for (int round = 1; round <= repeats; ++round) {
        const double ms = runCli({QStringLiteral("flash"), package});
        if (ms < 0 || !lab.isFanPlugged() || lab.isBootloaderPlugged()) {
            std::fprintf(stderr, "running-fan flash round %d failed\n", round);
            return -1;
        }
        ratios << ms / floorMs;
        std::printf("running fan flash round %d  %9.1f ms  floor %9.1f ms (%d ms per "
                    "re-enumeration)  ratio %.3f\n",
                    round, ms, floorMs, kReenumerateMs, ms / floorMs);
        std::fflush(stdout);
    }
    const double ratio = median(ratios);
    std::printf("running fan flash %d KiB median ratio %.3f\n", imageSize / 1024, ratio);
    return ratio;
}
} // namespace

int main(int argc, char *argv[])
{
    if (!UmockdevPreload::isActive()) {
        UmockdevPreload::restartUnderPreload(argv, QByteArray(LAB_PRELOAD));
        return 1;
    }
    // The tool reads the settings store: keep the user's own out of it.
    QTemporaryDir config;
    if (!config.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    setCoreApplicationIdentity();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times vorlan2-cli against the device lab, start-up included."));
    parser.addHelpOption();
    const QCommandLineOption repeatsOption(QStringLiteral("repeats"),
                                           QStringLiteral("Rounds per figure (default 3)."),
                                           QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption smokeOption(
        QStringLiteral("smoke"),
        QStringLiteral("One round, a 4 KiB image: shows that the bench still runs."));
    parser.addOptions({repeatsOption, smokeOption});
    parser.process(app);
    const bool smoke = parser.isSet(smokeOption);
    const int repeats = smoke ? 1 : std::max(1, parser.value(repeatsOption).toInt());
    const int flashKiB = smoke ? 4 : 128;

    DeviceLab lab(DeviceLab::Fan | DeviceLab::Bootloader, kBoards);
    if (!lab.isValid()) {
        std::fprintf(stderr, "device lab: %s\n", qPrintable(lab.errorString()));
        return 1;
    }
    // As bench_curve_transfer: the modelled USB latency, no flash erase time,
    // no modem-line emulation (a per-call cost a real port does not have).
    lab.setFanModemControl(false);
    for (int board = 0; board < kBoards; ++board) {
        lab.fan(board).setFlashEraseMicros(0);
        lab.fan(board).setDutyPercent(50);
        lab.fan(board).setCurve(curve27());
        if (board > 0)
            lab.unplugBootloader(board);
    }
    if (!plugFans(lab, 1))
        return 1;
    std::printf("fan reply delay %d +- %d us, flash erase 0; bootloader at modelled timing\n",
                UsbLatency::kDefaultMeanMicros, UsbLatency::kDefaultJitterMicros);

    const double bareStartMs = printStartCosts(smoke ? 1 : 9);
    if (bareStartMs < 0)
        return 1;
    const CycleOverhead overhead = printSyncCosts(bareStartMs, smoke ? 1 : 9, config.path());
    const double curve = curveRatio(lab, repeats, config.path(), overhead);
    const double flash = curve < 0 ? -1 : flashRatio(lab, repeats, flashKiB * 1024, config.path());
    const double running =
        flash < 0 ? -1 : runningFlashRatio(lab, repeats, flashKiB * 1024, config.path());
    const double eight = running < 0 ? -1 : parallelRatio(lab, repeats, config.path());
    if (eight < 0)
        return 1;
    const double single = std::max(std::max(curve, flash), running);
    std::printf("single device worst %.3f (target 1.15), eight against one %.3f (target 1.15)\n",
                single, eight);
    std::printf("ratio %.3f\n", std::max(single, eight));
    return 0;
}
