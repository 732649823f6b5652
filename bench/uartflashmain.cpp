/*
 * Puts one bootloader model on the lab's emulated bus, writes a firmware package with a repeatable
 * random image, and sets up a runner once for all rounds. Each round flashes that package through
 * run(), which turns the runner's signals into a blocking call, and then compares the device's
 * flash with the image. The measured time is divided by the floor that UartFlashFloor computes
 * from the frames the host sent in that round. The last line printed is the median of these
 * ratios.
 */
#include "appidentity.h"
#include "benchstats.h"
#include "firmwarepackagecodec.h"
#include "rs485buslab.h"
#include "uartbootloadertiming.h"
#include "uartflashfloor.h"
#include "umockdevpreload.h"
#include "zarada_runner.h"
#include "zarada_worker.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

// Times the updater's UART worker, through its runner and worker thread,
// flashing a 16 KiB image into a bootloader on the lab's RS-485 bus, against
// the floor that the bus's wire time and the protocol's mandated waits set.

namespace {
constexpr quint8 kAddress = 5;
constexpr int kImageBytes = 16 * 1024;
constexpr quint32 kSpace = 32 * 1024;

// Runs one runner command to its result; false when it fails or takes too long.
bool run(zarada_runner &runner, int command, const QVariantMap &params, QString *error)
{
    // Also the context object of both connections, so the lambdas run in this thread even if a
    // signal comes from another one, and may write the locals without a lock.
    QEventLoop loop;
    bool ok = false;
    QString last;
    const auto onResult =
        QObject::connect(&runner, &zarada_runner::result, &loop, [&](int cmd, bool success) {
            // Results of other commands are ignored, so they cannot end this wait.
            if (cmd == command) {
                ok = success;
                loop.quit();
            }
        });
    const auto onError =
        QObject::connect(&runner, &zarada_runner::error, &loop,
                         [&](int, const QVariant &param) { last = param.toString(); });
    // After 120 s the loop quits with ok still false. As the loop is the receiver, a timer left
    // over from a quick command goes away with it and cannot stop a later call.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    runner.exec(command, params);
    loop.exec();
    QObject::disconnect(onResult);
    QObject::disconnect(onError);
    // The last error text heard wins; a timeout without one reports "no result". On success the
    // caller's string stays as it was.
    if (!ok)
        *error = last.isEmpty() ? QStringLiteral("no result") : last;
    return ok;
}
} // namespace

int main(int argc, char *argv[])
{
    if (!UmockdevPreload::isActive()) {
        UmockdevPreload::restartUnderPreload(argv);
        return 1;
    }
    // The link reads its line parameters from the settings store: keep the
    // user's own store out of it.
    QTemporaryDir config;
    if (!config.isValid()) {
        std::fprintf(stderr, "cannot create a temporary directory\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());

    QCoreApplication app(argc, argv);
    setCoreApplicationIdentity();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Flashes a 16 KiB image over the lab's RS-485 bus at 115200 baud through "
                       "the updater's runner and UART worker."));
    parser.addHelpOption();
    const QCommandLineOption repeatsOption(QStringLiteral("repeats"),
                                           QStringLiteral("Flash rounds (default 3)."),
                                           QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption modemOption(
        QStringLiteral("modem-control"),
        QStringLiteral("Keep the lab's modem-control ioctl emulation, which routes every read and "
                       "write of the port through umockdev's ioctl thread."));
    const QCommandLineOption smokeOption(
        QStringLiteral("smoke"),
        QStringLiteral("One round of a 1 KiB image into 2 KiB: shows that the bench still runs."));
    parser.addOptions({repeatsOption, modemOption, smokeOption});
    parser.process(app);
    const bool smoke = parser.isSet(smokeOption);
    const int repeats = smoke ? 1 : std::max(1, parser.value(repeatsOption).toInt());
    // Image and space shrink together, so the image fits and takes half the space either way: 16
    // of 32 KiB, or 1 of 2 KiB.
    const int imageBytes = smoke ? 1024 : kImageBytes;
    const quint32 space = smoke ? 2 * 1024 : kSpace;
    const bool modemControl = parser.isSet(modemOption);

    Rs485BusLab lab({kAddress}, modemControl);
    if (!lab.isValid()) {
        std::fprintf(stderr, "device lab: %s\n", qPrintable(lab.errorString()));
        return 1;
    }
    UartBootloaderModel &device = lab.bootloader(kAddress);
    // The same values drive the device model and, further down, the floor. Changing them for only
    // one of the two would make the ratio meaningless.
    const UartBootloaderTiming timing;
    device.setTiming(timing);
    device.setSpace(space);

    QByteArray image(imageBytes, '\0');
    // The fixed seed gives the same image in every run, which keeps runs comparable.
    QRandomGenerator random(16);
    for (char &byte : image)
        byte = char(random.bounded(256));
    const QString package = config.filePath(QStringLiteral("bench.dfu"));
    {
        // The inner scope closes the file, and so flushes it, before the worker is told to read
        // it.
        QFile file(package);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(FirmwarePackageCodec::build(device.boardId(), QString(), image)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(package));
            return 1;
        }
    }

    zarada_runner runner(zarada_runner::UART);
    QString error;
    if (!run(runner, zarada_worker::Setup,
             {{QStringLiteral("port"), lab.portName()},
              {QStringLiteral("baudrate"), lab.bus().baud()},
              {QStringLiteral("address"), kAddress}},
             &error)) {
        std::fprintf(stderr, "setup: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("bootloader at %d on %s, %d baud, turnaround %d us, erase %d us per KiB of %u, "
                "block programming %d us, modem-control emulation %s\n",
                kAddress, qPrintable(lab.portName()), lab.bus().baud(), timing.turnaroundMicros,
                timing.eraseMicrosPerKiB, space, timing.blockProgramMicros,
                modemControl ? "on" : "off");

    QVector<double> ratios;
    UartFlashFloor floor(lab.bus().baud(), timing.turnaroundMicros);
    for (int round = 1; round <= repeats; ++round) {
        // Leaves only this round's frames for the floor. Without it, round 2 would count round 1's
        // frames again and its ratio would come out too low.
        lab.bus().clearTraffic();
        QElapsedTimer clock;
        clock.start();
        if (!run(runner, zarada_worker::Flash, {{QStringLiteral("file"), package}}, &error)) {
            std::fprintf(stderr, "round %d: %s\n", round, qPrintable(error));
            return 1;
        }
        // Read before the check and the floor computation, so neither counts as flash time.
        const double measuredMs = clock.nsecsElapsed() / 1e6;
        // Only the first image.size() bytes are compared, as the space is larger than the image.
        if (device.flashContents().left(image.size()) != image) {
            std::fprintf(stderr, "round %d: the flash does not hold the image\n", round);
            return 1;
        }
        // compute() starts from zero on each call, so one object serves all rounds. A floor of
        // 2,500,000 us is 2500 ms, and a measured 2550 ms then gives 1.02.
        floor.compute(lab.bus().hostFrames());
        const double floorMs = floor.floorMicros() / 1000;
        ratios.append(measuredMs / floorMs);
        // Waits and wire time can add up to more than the floor, because they partly overlap.
        std::printf("round %d  %8.1f ms  floor %8.1f ms (waits %7.1f ms, wire %6.1f ms; %d blocks, "
                    "%d polls)  ratio %.4f\n",
                    round, measuredMs, floorMs, floor.waitMicros() / 1000,
                    floor.wireMicros() / 1000, floor.dataBlocks(), floor.statusPolls(),
                    measuredMs / floorMs);
    }
    runner.abort();
    std::printf("ratio %.4f\n", median(ratios));
    return 0;
}
