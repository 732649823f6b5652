#include "appidentity.h"
#include "bootloadertiming.h"
#include "devicelab.h"
#include "firmwarepackagecodec.h"
#include "umockdevpreload.h"
#include "usbflashfloor.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

// Times vorlan2-cli as a user runs it, process start-up included, against the
// floors of the window's benchmarks: a 128 KiB flash into the lab's USB
// bootloader at modelled timing (the floor of bench_usb_flash's bulk path).

namespace {
double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// Runs the tool to its end; the wall time in ms, or -1 when it failed.
double runCli(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(VORLAN2_CLI_EXE), arguments);
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "vorlan2-cli %s: exit %d\n", qPrintable(arguments.join(' ')),
                     process.exitCode());
        return -1;
    }
    return clock.nsecsElapsed() / 1e6;
}

// The flash: the tool finds the bootloader, checks the package, erases and
// writes (left in the bootloader, so the next round finds it again).
double flashRatio(DeviceLab &lab, int repeats, int imageSize, const QString &dir)
{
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
    parser.addOption(repeatsOption);
    parser.process(app);
    const int repeats = std::max(1, parser.value(repeatsOption).toInt());

    DeviceLab lab(DeviceLab::Bootloader);
    if (!lab.isValid()) {
        std::fprintf(stderr, "device lab: %s\n", qPrintable(lab.errorString()));
        return 1;
    }
    double worst = 0;
    const double flash = flashRatio(lab, repeats, 128 * 1024, config.path());
    if (flash < 0)
        return 1;
    worst = std::max(worst, flash);
    std::printf("ratio %.3f\n", worst);
    return 0;
}
