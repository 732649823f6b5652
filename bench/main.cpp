/*
 * Gets the environment ready before any Qt object exists, sets up the device lab, and times a bare
 * host on the lab's port for comparison. CurveTransferBench then connects the window once and
 * reads and writes the curve in each round. Each transfer's time is divided by a floor built from
 * its own round trips, and the report gives the medians of these ratios, alone and divided by the
 * bare host's. A failed step ends the run with exit code 1.
 */
#include "appidentity.h"
#include "barehost.h"
#include "benchstats.h"
#include "vorlan2resources.h"
#include "curvetransferbench.h"
#include "devicelab.h"
#include "timedapplication.h"
#include "umockdevpreload.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

// Times the configurator reading and writing a 27-point curve over the lab's
// emulated USB serial port, against the floor the modelled device latency
// sets: round trips x mean reply delay (flash erase time modelled as zero).

namespace {
// Needs floorMs above zero, since it divides by it. With 60,000,000 ns and a floor of 48 ms it
// prints 60.00 ms and ratio 1.250.
void printSample(const char *what, int round, const CurveTransferBench::Sample &s, double floorMs)
{
    std::printf("round %d %-5s %7.2f ms  floor %6.2f ms (%d round trips)  ratio %.3f  "
                "command spacing %6.1f us  repaints %d: %.2f ms, longest %.2f ms  GUI CPU "
                "%.2f ms\n",
                round, what, s.nanos / 1e6, floorMs, s.roundTrips, s.nanos / 1e6 / floorMs,
                s.meanGapMicros, s.repaints, s.repaintNanos / 1e6, s.longestRepaintNanos / 1e6,
                s.guiCpuNanos / 1e6);
}
} // namespace

int main(int argc, char *argv[])
{
    // Comes first, while argv is still whole: QApplication takes its own options out of it. If the
    // restart comes back, the run ends instead of going on without the preload.
    if (!UmockdevPreload::isActive()) {
        UmockdevPreload::restartUnderPreload(argv);
        return 1;
    }
    // Only a default, so a platform set by the caller wins. It must precede the application
    // object, which loads the platform plugin as it is built.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window remembers the port in the settings store: keep the user's own
    // store out of it.
    QTemporaryDir config;
    // Declared before the application, the lab and the bench, so the directory is removed only
    // after they are gone.
    if (!config.isValid()) {
        std::fprintf(stderr, "cannot create a temporary directory\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    TimedApplication app(argc, argv);
    initVorlan2Resources();
    setCoreApplicationIdentity();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Reads and writes a 27-point curve through the main window against the device lab."));
    parser.addHelpOption();
    const QCommandLineOption repeatsOption(QStringLiteral("repeats"),
                                           QStringLiteral("Read/write rounds (default 5)."),
                                           QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption latencyOption(
        QStringLiteral("latency"),
        QStringLiteral("Mean modelled reply delay in us (default 1600)."), QStringLiteral("us"),
        QString::number(UsbLatency::kDefaultMeanMicros));
    const QCommandLineOption jitterOption(
        QStringLiteral("jitter"), QStringLiteral("Reply delay jitter in us (default 250)."),
        QStringLiteral("us"), QString::number(UsbLatency::kDefaultJitterMicros));
    const QCommandLineOption modemOption(
        QStringLiteral("modem-control"),
        QStringLiteral("Keep the lab's modem-control ioctl emulation, which routes every read and "
                       "write of the port through umockdev's ioctl thread."));
    const QCommandLineOption smokeOption(
        QStringLiteral("smoke"),
        QStringLiteral("One round only: shows that the bench still runs."));
    parser.addOptions({repeatsOption, latencyOption, jitterOption, modemOption, smokeOption});
    parser.process(app);
    // toInt() gives 0 for text that is no number, so "abc", 0 and -3 all mean one round. The smoke
    // option overrides a given count.
    const int repeats =
        parser.isSet(smokeOption) ? 1 : std::max(1, parser.value(repeatsOption).toInt());
    // At least 1, because the floors are multiples of the latency and later divide the times.
    // Jitter may be 0.
    const int latency = std::max(1, parser.value(latencyOption).toInt());
    const int jitter = std::max(0, parser.value(jitterOption).toInt());

    DeviceLab lab;
    if (!lab.isValid()) {
        std::fprintf(stderr, "device lab: %s\n", qPrintable(lab.errorString()));
        return 1;
    }
    // The transfer never touches the modem lines; their emulation would only
    // add umockdev's per-call cost, which a real USB serial port does not have.
    const bool modemControl = parser.isSet(modemOption);
    lab.setFanModemControl(modemControl);
    lab.fan().setLatencyMicros(latency, jitter);
    lab.fan().setFlashEraseMicros(0);
    lab.fan().setDutyPercent(50);
    lab.fan().setCurve(CurveTransferBench::curve());

    const double meanMs = latency / 1000.0;
    // Takes place before the window connects. A negative value means failure; any other becomes
    // the divisor of the closing comparison.
    const double bare = BareHost::printRoundTripRatio(lab.fanSystemLocation(), meanMs);
    if (bare < 0)
        return 1;

    CurveTransferBench bench(lab, app);
    QString error;
    if (!bench.connectWindow(&error)) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("fan on %s, modelled reply delay %d +- %d us, flash erase 0, modem-control "
                "emulation %s\n",
                qPrintable(lab.fanPortName()), latency, jitter, modemControl ? "on" : "off");

    QVector<double> reads, writes, totals, readCpu, writeCpu;
    for (int round = 1; round <= repeats; ++round) {
        CurveTransferBench::Sample read, write;
        // The write is not tried after a failed read, so the message in error belongs to the step
        // that failed.
        if (!bench.readCurve(&read, &error) || !bench.writeCurve(&write, &error)) {
            std::fprintf(stderr, "round %d: %s\n", round, qPrintable(error));
            return 1;
        }
        // Uses the round trips this sample made: 30 at 1600 us give 48 ms. Extra exchanges raise
        // the floor as well, so they show in the printed count rather than in the ratio.
        const double readFloor = read.roundTrips * meanMs;
        const double writeFloor = write.roundTrips * meanMs;
        printSample("read", round, read, readFloor);
        printSample("write", round, write, writeFloor);
        reads.append(read.nanos / 1e6 / readFloor);
        writes.append(write.nanos / 1e6 / writeFloor);
        // A ratio of sums, which weights the longer transfer more: 60 ms over 48 and 100 ms over
        // 64 give 160 / 112 = 1.429, while the mean of the two ratios would be 1.406.
        totals.append((read.nanos + write.nanos) / 1e6 / (readFloor + writeFloor));
        readCpu.append(read.guiCpuNanos / 1e6);
        writeCpu.append(write.guiCpuNanos / 1e6);
    }
    std::printf("median read ratio %.3f, write ratio %.3f over %d rounds; GUI thread CPU read "
                "%.2f ms, write %.2f ms\n",
                median(reads), median(writes), repeats, median(readCpu), median(writeCpu));
    std::printf("against the bare host: read %.3f, write %.3f, both %.3f\n", median(reads) / bare,
                median(writes) / bare, median(totals) / bare);
    std::printf("ratio %.3f\n", median(totals));
    return 0;
}
