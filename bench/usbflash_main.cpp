/*
 * Times firmware flashes into a simulated USB bootloader and prints how far each lies above a
 * calculated minimum. main builds one random image and its package, then for both paths measures
 * the bare transport, runs the flash rounds and takes the lab's lateness and transport cost off
 * the measured time, which yields three ratios per round. One lab and one bootloader model serve
 * all these steps, so each step unplugs the device, chooses the bulk interface and plugs it in
 * again. A failed flash or differing contents end the run with status 1; a high ratio does not.
 */
#include "appidentity.h"
#include "benchstats.h"
#include "bootloadertiming.h"
#include "devicelab.h"
#include "deviceids.h"
#include "firmwarepackagecodec.h"
#include "hidproxydesktop.h"
#include "umockdevpreload.h"
#include "usbbootloadercodec.h"
#include "usbflashfloor.h"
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
#include <memory>

// Flashes a 128 KiB image through the runner and the USB worker (the
// product's own code, on its worker thread) into the lab's bootloader at
// modelled timing, once through bulk blocks and once through data reports,
// and compares each time with the floor the model and the protocol set.

namespace {
// Setup gets the whole list, while the transport measurement searches for the first entry only, so
// that entry has to match the lab's device.
const QStringList kProducts = {QStringLiteral("TS DFU Interface")};
// The bootloader's vendor-specific interface with the bulk endpoint.
constexpr int kBulkInterface = 1;

// micros covers the Flash command alone, without plugging in or Setup. error collects messages as
// they come, so ok decides whether the flash worked, not an empty error.
struct Outcome
{
    bool ok = false;
    qint64 micros = 0;
    QString error;
    // The lab's own share: how late it completed the transfers it held.
    DeferredCompletions::Lateness lateness;
};

// Runs one command and waits for its result; the worker thread does the work.
bool runCommand(zarada_runner &runner, int command, const QVariantMap &params, qint64 *micros,
                QString *error)
{
    // The loop is also the context object of both connections: signals emitted on another thread
    // are queued to this one and handled inside loop.exec(). A quit() that came before exec()
    // would have no effect.
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&runner, &zarada_runner::result, &loop, [&](int cmd, bool success) {
        // A result that belongs to another command must not end this wait.
        if (cmd == command) {
            ok = success;
            loop.quit();
        }
    });
    // An error message only adds its text; the wait goes on until the result arrives.
    QObject::connect(&runner, &zarada_runner::error, &loop,
                     [&](int, const QVariant &text) { *error += text.toString() + ' '; });
    // The clock runs from handing the command over until its result has been handled here, so the
    // thread switches count as part of the flash time.
    QElapsedTimer clock;
    clock.start();
    runner.exec(command, params);
    loop.exec();
    if (micros)
        *micros = clock.nsecsElapsed() / 1000;
    return ok;
}

// Each flash starts with a newly plugged device and a new runner, so Setup has to find the
// bootloader again. If Setup fails, Flash is skipped and micros stays 0.
Outcome flashOnce(DeviceLab &lab, bool bulk, const QString &package)
{
    Outcome outcome;
    lab.unplugBootloader();
    lab.bootloader().setBulkInterface(bulk);
    if (!lab.plugBootloader()) {
        outcome.error = QStringLiteral("cannot plug the bootloader in");
        return outcome;
    }
    zarada_runner runner(zarada_runner::USB);
    if (!runCommand(runner, zarada_worker::Setup, {{QStringLiteral("products"), kProducts}},
                    nullptr, &outcome.error)) {
        outcome.error += QStringLiteral("no bootloader found");
    } else {
        // Reset after Setup, so that only the flash's own transfers are counted. main subtracts
        // the known writes from this count, and Setup's transfers would pass for status reads.
        lab.resetBootloaderLateness();
        outcome.ok = runCommand(runner, zarada_worker::Flash, {{QStringLiteral("file"), package}},
                                &outcome.micros, &outcome.error);
        outcome.lateness = lab.bootloaderLateness();
    }
    runner.abort();
    return outcome;
}

// What one call through the transport costs with no device time at all:
// the product's thin hidapi or libusb call plus umockdev's round trip to the
// lab and back, which a real USB stack does in the kernel in microseconds.
struct TransportCost
{
    // Becomes true once the device is open and false again at the first call that fails.
    bool ok = false;
    double writeMicros = 0; // one data report, or one 512-byte bulk block with its ZLP
    double readMicros = 0;  // one status feature report
};

// Switches the shared model to instant timing, so that what remains is the cost of the calls
// themselves, and averages it over the given number of writes and then of reads.
TransportCost measureTransport(DeviceLab &lab, bool bulk, int calls)
{
    TransportCost cost;
    BootloaderModel &model = lab.bootloader();
    const BootloaderTiming timing = model.timing();
    model.setTiming(BootloaderTiming::instant());
    lab.unplugBootloader();
    model.setBulkInterface(bulk);
    if (lab.plugBootloader()) {
        HIDProxyDesktop hid;
        const QStringList names =
            hid.devices(QString::fromLatin1(DeviceIds::kManufacturer), kProducts.first());
        if (!names.isEmpty() && hid.setDevice(names.first())) {
            using Codec = UsbBootloaderCodec;
            // Both payloads are built before the clock starts, so the loops time nothing but the
            // calls.
            const QByteArray report = Codec::dataReport(QByteArray(Codec::kDataPerReport, '\x5a'));
            const QByteArray block(Codec::kBulkBlock, '\x5a');
            QByteArray status;
            cost.ok = true;
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < calls && cost.ok; ++i)
                cost.ok = bulk ? hid.bulkWrite(kBulkInterface, block, 5000)
                               : hid.send(report, Codec::kDataReport);
            // Nanoseconds to microseconds per call: 500 calls in 50 ms are 50,000,000 / 1000 / 500
            // = 100 us. After a failed call the divisor is too large, but main discards the result
            // because ok is false.
            cost.writeMicros = clock.nsecsElapsed() / 1e3 / calls;
            clock.start();
            for (int i = 0; i < calls && cost.ok; ++i)
                cost.ok = hid.getFeature(Codec::kStatusSize, status, Codec::kStatusReport);
            cost.readMicros = clock.nsecsElapsed() / 1e3 / calls;
            hid.close();
        }
    }
    // Reached whether or not the device could be plugged in or opened; without it the flashes that
    // follow would run with no device time.
    model.setTiming(timing);
    return cost;
}

} // namespace

int main(int argc, char *argv[])
{
    // Comes before the application object and the lab, because a successful restart replaces the
    // process and enters main anew. Getting past the call means the restart did not happen.
    if (!UmockdevPreload::isActive()) {
        UmockdevPreload::restartUnderPreload(argv, QByteArray(LAB_PRELOAD));
        return 1;
    }
    QCoreApplication app(argc, argv);
    setCoreApplicationIdentity();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Flashes a firmware image into the device lab's USB bootloader on both paths."));
    parser.addHelpOption();
    const QCommandLineOption repeatsOption(QStringLiteral("repeats"),
                                           QStringLiteral("Flashes per path (default 1)."),
                                           QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption sizeOption(QStringLiteral("kib"),
                                        QStringLiteral("Image size in KiB (default 128)."),
                                        QStringLiteral("n"), QStringLiteral("128"));
    const QCommandLineOption instantOption(
        QStringLiteral("instant"),
        QStringLiteral("Model no device time at all: shows what the host and the lab cost."));
    const QCommandLineOption smokeOption(
        QStringLiteral("smoke"),
        QStringLiteral("One flash of 1 KiB per path: shows that the bench still runs."));
    parser.addOptions({repeatsOption, sizeOption, instantOption, smokeOption});
    parser.process(app);
    const bool smoke = parser.isSet(smokeOption);
    // Text that is not a number converts to 0 and is raised to 1, so "--kib abc" gives 1 KiB, not
    // the default. "--kib 5000" is cut to 1024, and --smoke overrides both options.
    const int repeats = smoke ? 1 : qMax(1, parser.value(repeatsOption).toInt());
    const int imageSize = (smoke ? 1 : qBound(1, parser.value(sizeOption).toInt(), 1024)) * 1024;

    DeviceLab lab(DeviceLab::Bootloader);
    if (!lab.isValid()) {
        std::fprintf(stderr, "device lab: %s\n", qPrintable(lab.errorString()));
        return 1;
    }
    // The modelled full-speed device, or none at all.
    const BootloaderTiming timing =
        parser.isSet(instantOption) ? BootloaderTiming::instant() : BootloaderTiming();
    lab.bootloader().setTiming(timing);
    // The model gets 64 KiB more than the image needs: 192 KiB for the default 128.
    lab.bootloader().setSpace(quint32(imageSize + 64 * 1024));

    QTemporaryDir dir;
    QByteArray image(imageSize, '\0');
    // The fixed seed gives the same image on every run of the same size, so runs can be compared.
    QRandomGenerator random(42);
    for (char &byte : image)
        byte = static_cast<char>(random.bounded(256));
    const QString package = dir.filePath(QStringLiteral("bench.dfu"));
    {
        // The inner block closes the file, and so flushes it, before the worker opens the package
        // by its path.
        QFile file(package);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(FirmwarePackageCodec::build(lab.bootloader().boardId(),
                                                   QStringLiteral("bench"), image)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(package));
            return 1;
        }
    }

    const UsbFlashFloor floor(timing);
    double worst = 0;
    for (const bool bulk : {true, false}) {
        const char *path = bulk ? "bulk" : "reports";
        const double floorMs =
            (bulk ? floor.bulkPathMicros(imageSize) : floor.reportPathMicros(imageSize)) / 1e3;
        QVector<double> ratios, hostRatios, productRatios;
        const TransportCost transport = measureTransport(lab, bulk, smoke ? 20 : 500);
        if (!transport.ok) {
            std::fprintf(stderr, "%s: the transport could not be measured\n", path);
            return 1;
        }
        // The flash's writes: its data reports, or its bulk blocks; every
        // other transfer the lab held is a status read or a command report,
        // each one control transfer.
        const qint64 writes =
            bulk ? (imageSize + UsbBootloaderCodec::kBulkBlock - 1) / UsbBootloaderCodec::kBulkBlock
                 : (imageSize + UsbBootloaderCodec::kDataPerReport - 1) /
                       UsbBootloaderCodec::kDataPerReport;
        std::printf("%-7s lab transport with no device time: %s %.0f us, status read %.0f us\n",
                    path, bulk ? "bulk block" : "data report", transport.writeMicros,
                    transport.readMicros);
        for (int round = 1; round <= repeats; ++round) {
            const Outcome outcome = flashOnce(lab, bulk, package);
            // Success reported by the worker is not enough: the model's flash must hold the image
            // byte for byte. Only the first imageSize bytes are compared, since the space is
            // larger.
            const bool exact = lab.bootloader().flashContents().left(imageSize) == image;
            if (!outcome.ok || !exact) {
                std::fprintf(stderr, "%s: flash failed: %s%s\n", path, qPrintable(outcome.error),
                             exact ? "" : " (flash does not hold the image)");
                return 1;
            }
            const double ms = outcome.micros / 1e3;
            const double lateMs = outcome.lateness.totalMicros / 1e3;
            // Example for 128 KiB over bulk: 131072 / 512 = 256 writes, so 300 held transfers
            // leave 44 reads. The lower bound of 0 covers a count below the expected writes.
            const qint64 reads = std::max<qint64>(0, outcome.lateness.calls - writes);
            const double transportMs =
                (writes * transport.writeMicros + reads * transport.readMicros) / 1e3;
            // With 12000 ms measured, a floor of 10000, 500 late and 300 for transport, the three
            // ratios are 1.200, 1.150 and 1.120.
            ratios << ms / floorMs;
            hostRatios << (ms - lateMs) / floorMs;
            productRatios << (ms - lateMs - transportMs) / floorMs;
            std::printf(
                "%-7s round %d  %9.1f ms  floor %9.1f ms  ratio %.3f  lab late %.1f ms over "
                "%lld transfers (%.0f us each), ratio without it %.3f\n",
                path, round, ms, floorMs, ms / floorMs, lateMs,
                static_cast<long long>(outcome.lateness.calls),
                outcome.lateness.calls
                    ? outcome.lateness.totalMicros / double(outcome.lateness.calls)
                    : 0.0,
                (ms - lateMs) / floorMs);
            std::printf("%-7s round %d  lab transport %.1f ms (%lld writes, %lld other transfers), "
                        "ratio without the lab's lateness and transport %.3f\n",
                        path, round, transportMs, static_cast<long long>(writes),
                        static_cast<long long>(reads), (ms - lateMs - transportMs) / floorMs);
            // Shows each round as it ends, even when the output goes to a pipe or a file.
            std::fflush(stdout);
        }
        const double ratio = median(ratios);
        std::printf("%-7s %d KiB median ratio %.3f, without the lab's lateness %.3f, "
                    "without its lateness and transport %.3f\n",
                    path, imageSize / 1024, ratio, median(hostRatios), median(productRatios));
        // Keeps the slower path's median of the plain ratio, with lateness and transport still in
        // it; the closing line prints that one number.
        worst = std::max(worst, ratio);
    }
    std::printf("ratio %.3f\n", worst);
    return 0;
}
