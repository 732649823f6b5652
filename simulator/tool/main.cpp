/*
 * Brings the emulated boards up, runs the given command beside them and exits with that command's
 * status. main() first restarts itself under the preload, then parses the options, configures the
 * lab before plugging a device, and starts the child last, so the command finds the devices wanted
 * at the start already present. A second thread waits for the child while the main thread runs the
 * Qt event loop; the child's end stops that loop.
 */
#include "childprocess.h"
#include "devicelab.h"
#include "devicelifecycle.h"
#include "rs485busmodel.h"
#include "simoptions.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {
void printError(const QString &text)
{
    std::fprintf(stderr, "vorlan2-sim: %s\n", qPrintable(text));
}
} // namespace

int main(int argc, char *argv[])
{
    // The lab's own udev calls (the uevents of plugging and unplugging) must see
    // the testbed too, so vorlan2-sim runs under the preload itself.
    const QByteArray preload = qgetenv("LD_PRELOAD");
    // The restarted process finds kPreload in LD_PRELOAD, where preloadWith() put it, and goes on
    // past this test, so it restarts once. execv() returns only on failure.
    if (!preload.split(':').contains(ChildProcess::kPreload)) {
        qputenv("LD_PRELOAD", ChildProcess::preloadWith(preload));
        ::execv("/proc/self/exe", argv);
        std::perror("vorlan2-sim: cannot restart under the umockdev preload");
        return 1;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorlan2-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));

    SimOptions options;
    QString error;
    if (!options.parse(QCoreApplication::arguments(), &error)) {
        printError(error);
        // 2 marks a bad command line, 1 a lab or device that could not be set up.
        return 2;
    }

    // The RS-485 bus outlives the lab, which serves it through the adapter.
    Rs485BusModel bus;
    // The devices go on the bus once configured.
    DeviceLab lab(DeviceLab::Devices{}, options.boards());
    if (!lab.isValid()) {
        printError(lab.errorString());
        return 1;
    }
    options.applyTo(lab);
    // With --no-bootloader this is 0, so no board gets one below and the lifecycle is told the
    // same number.
    const int bootloaders = options.bootloader.emulated ? options.bootloader.count : 0;
    for (int board = 0; board < lab.boardCount(); ++board) {
        const bool fan = options.fanAtStart && board < options.fans;
        const bool bootloader = options.bootloader.atStart && board < bootloaders;
        if ((fan && !lab.plugFan(board)) || (bootloader && !lab.plugBootloader(board))) {
            printError(lab.errorString());
            return 1;
        }
    }
    if (options.rs485.wanted()) {
        const QString node = options.rs485.plugInto(lab, bus, options.trace, &error);
        if (node.isEmpty()) {
            printError(error);
            return 1;
        }
        std::fprintf(stderr,
                     "vorlan2-sim: RS-485 adapter on /dev/%s, %d bootloader(s) at %d baud\n",
                     qPrintable(node), int(bus.bootloaders().size()), bus.baud());
    }
    // "D": the board restarts into its bootloader, or into the fan firmware
    // again when it has no bootloader.
    std::unique_ptr<DeviceLifecycle> lifecycle;
    if (options.replugAfterMs > 0) {
        lifecycle = std::make_unique<DeviceLifecycle>(lab, options.replugAfterMs);
        lifecycle->setBootloaderBoards(bootloaders);
    }
    for (int board = 0; board < lab.boardCount(); ++board) {
        if (lab.isFanPlugged(board))
            std::fprintf(stderr, "vorlan2-sim: fan emulator on /dev/%s (firmware %s, serial %s)\n",
                         qPrintable(lab.fanPortName(board)),
                         qPrintable(lab.fan(board).firmwareVersion().isEmpty()
                                        ? QStringLiteral("without version")
                                        : lab.fan(board).firmwareVersion()),
                         qPrintable(lab.fan(board).serialNumber()));
        if (lab.isBootloaderPlugged(board))
            std::fprintf(stderr, "vorlan2-sim: bootloader \"%s\" on /dev/%s and %s (serial %s)\n",
                         qPrintable(lab.bootloader(board).product()),
                         qPrintable(lab.bootloaderNodeName(board)),
                         qPrintable(lab.bootloaderUsbNode(board)),
                         qPrintable(lab.bootloader(board).serialNumber()));
    }

    ChildProcess child;
    if (!child.start(options.command, &error)) {
        printError(error);
        return 127;
    }
    int status = 0;
    // wait() blocks, so it gets a thread of its own while this one runs the event loop.
    std::thread waiter([&] {
        status = child.wait();
        // Queued, so that quit() runs in the thread of app once its event loop does. A child that
        // ends before exec() starts is not missed, where a direct quit() would have no effect.
        QMetaObject::invokeMethod(
            &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    // The join completes the waiter's write to status before it is returned.
    waiter.join();
    return status;
}
