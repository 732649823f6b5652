/*
 * Measures how device work scales with the number of boards. main first makes sure that the
 * umockdev preload is active, then in each round calls runOnce for one board and for several.
 * runOnce builds a new lab, gives each driven device a host thread, joins them and returns the
 * time at which the last of each kind ended. main keeps the lowest times and prints the
 * several-to-one ratio, ending with the larger ratio of the kinds driven.
 */
#include "bootloadermodel.h"
#include "deviceids.h"
#include "devicelab.h"
#include "umockdevpreload.h"

#include <hidapi.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Runs the same work on one board of the device lab and on several at once,
// each board from a host thread of its own, at modelled device timing: a curve
// write session on every fan (erase, records, close) and a flash erase on
// every bootloader, polled until done. Devices served side by side take about
// as long as one; devices served one after the other take n times as long.

namespace {
// writeSession sends this many records and runOnce expects the same number in each fan afterwards.
constexpr int kRecords = 8;
constexpr quint32 kEraseBytes = 4096;

bool openPort(QSerialPort &port, const QString &name)
{
    port.setPortName(name);
    port.setBaudRate(QSerialPort::Baud115200);
    return port.open(QIODevice::ReadWrite);
}

// Blocks on the port itself, so it needs no event loop in the host thread. The 2 s limit starts
// again whenever bytes arrive, so it bounds silence, not the whole reply. One line is consumed per
// command, which keeps commands and replies in step.
bool exchange(QSerialPort &port, const QByteArray &command, const QByteArray &reply)
{
    port.write(command + '\n');
    if (!port.waitForBytesWritten(1000))
        return false;
    while (!port.canReadLine()) {
        if (!port.waitForReadyRead(2000))
            return false;
    }
    return port.readLine() == reply + '\n';
}

bool writeSession(const QString &portName)
{
    QSerialPort port;
    if (!openPort(port, portName) || !exchange(port, "W", "W"))
        return false;
    for (int i = 0; i < kRecords; ++i) {
        // The reply echoes the two-digit index: i = 3 sends "K03;40;1000;0;0;0" and expects "K03".
        const QByteArray index = QByteArray::number(i).rightJustified(2, '0');
        if (!exchange(port, 'K' + index + ";" + QByteArray::number(10 + 10 * i) + ";1000;0;0;0",
                      'K' + index))
            return false;
    }
    return exchange(port, "A", "A");
}

// The boards share vendor and product id, so the serial number is what picks this thread's own
// bootloader.
bool eraseAndWait(const QString &serial)
{
    const std::wstring wide = serial.toStdWString();
    hid_device *device =
        hid_open(DeviceIds::kVendorId, DeviceIds::kBootloaderProductId, wide.c_str());
    if (!device)
        return false;
    unsigned char report[64] = {BootloaderModel::kCommandReport, BootloaderModel::Erase};
    // The length follows the report number and the command byte, low byte first: 4096 becomes 00
    // 10 00 00. The rest of the report stays zero.
    qToLittleEndian(kEraseBytes, report + 2);
    bool ok = hid_write(device, report, sizeof report) == int(sizeof report);
    // ok is both the loop's condition and the result: a failed write skips the polling, and a
    // failed read or the 10000th poll without an end leaves it false. Every path then reaches the
    // one hid_close.
    for (int polls = 0; ok; ++polls) {
        // hidapi expects the report number in the first byte of the buffer, so it is set anew for
        // each poll. The status itself starts at byte 1, hence the check for more than one byte
        // read.
        unsigned char status[1 + BootloaderModel::kStatusBytes] = {BootloaderModel::kStatusReport};
        ok = polls < 10000 && hid_get_feature_report(device, status, sizeof status) > 1;
        if (ok && status[1] == 0)
            break;
    }
    hid_close(device);
    return ok;
}

// -1 stands for no result, both for a failed run and for a best time not yet set in main.
struct Times
{
    double fansMs = -1;        // until the last fan's session ended
    double bootloadersMs = -1; // until the last bootloader's erase ended
};

// Starts every host at once; the times are -1 when any of them failed.
Times runOnce(int boards, bool modemControl, bool fans, bool bootloaders)
{
    DeviceLab lab(DeviceLab::Fan | DeviceLab::Bootloader, boards);
    if (!lab.isValid()) {
        std::fprintf(stderr, "device lab: %s\n", qPrintable(lab.errorString()));
        return {};
    }
    lab.setFanModemControl(modemControl);
    std::atomic<bool> ok{true};
    std::atomic<qint64> fansDone{0};
    std::atomic<qint64> bootloadersDone{0};
    // Keeps the largest time whichever thread comes last. A failed exchange reloads seen, so the
    // comparison is repeated with the newer value: after 40 has been stored, 35 changes nothing.
    auto note = [](std::atomic<qint64> &last, qint64 now) {
        qint64 seen = last;
        while (now > seen && !last.compare_exchange_weak(seen, now)) {
        }
    };
    std::vector<std::unique_ptr<QThread>> hosts;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < boards; ++i) {
        const QString port = lab.fanPortName(i);
        const QString serial = lab.bootloader(i).serialNumber();
        if (fans)
            hosts.emplace_back(QThread::create([&, port] {
                ok = writeSession(port) && ok;
                note(fansDone, clock.nsecsElapsed());
            }));
        if (bootloaders)
            hosts.emplace_back(QThread::create([&, serial] {
                ok = eraseAndWait(serial) && ok;
                note(bootloadersDone, clock.nsecsElapsed());
            }));
    }
    // Starting begins only after all threads exist, so creating the later ones does not delay them
    // behind running work.
    for (const auto &host : hosts)
        host->start();
    // Joining comes before the records are read and before the lab and the QThread objects are
    // destroyed, which must not happen while a thread still runs.
    for (const auto &host : hosts)
        host->wait();
    // A session counts only if its fan really stored the records; the check is skipped when the
    // fans were not driven.
    for (int i = 0; i < boards && ok && fans; ++i)
        ok = lab.fan(i).storedRecords().size() == kRecords;
    if (!ok)
        return {};
    // Nanoseconds to milliseconds. A kind that was not driven comes out as 0, not -1, so main can
    // tell it from a failure.
    return {fansDone / 1e6, bootloadersDone / 1e6};
}
} // namespace

int main(int argc, char *argv[])
{
    if (!UmockdevPreload::isActive()) {
        UmockdevPreload::restartUnderPreload(argv, QByteArray(LAB_PRELOAD));
        return 1;
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Times a curve write on every fan and a flash erase on every bootloader of the device "
        "lab, on one board and on several at once."));
    parser.addHelpOption();
    const QCommandLineOption boardsOption(QStringLiteral("boards"),
                                          QStringLiteral("Boards at once (default 8)."),
                                          QStringLiteral("n"), QStringLiteral("8"));
    const QCommandLineOption repeatsOption(QStringLiteral("repeats"),
                                           QStringLiteral("Rounds of each (default 3)."),
                                           QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption noModemOption(
        QStringLiteral("no-modem-control"),
        QStringLiteral("Turn the lab's DTR/RTS emulation off, as bench_curve_transfer does."));
    const QCommandLineOption onlyOption(
        QStringLiteral("only"),
        QStringLiteral("Drive only the fans or only the bootloaders (default both at once)."),
        QStringLiteral("fans|bootloaders"));
    const QCommandLineOption smokeOption(
        QStringLiteral("smoke"),
        QStringLiteral("One round of two boards against one: shows that the bench still runs."));
    parser.addOptions({boardsOption, repeatsOption, noModemOption, onlyOption, smokeOption});
    parser.process(app);
    const bool smoke = parser.isSet(smokeOption);
    // Text that is no number converts to 0 and is raised to 1 by qBound.
    const int boards =
        smoke ? 2 : qBound(1, parser.value(boardsOption).toInt(), DeviceLab::kMaxBoards);
    const int repeats = smoke ? 1 : qBound(1, parser.value(repeatsOption).toInt(), 100);
    const bool modemControl = !parser.isSet(noModemOption);
    const QString only = parser.value(onlyOption);
    // A value other than the two words leaves both flags true and drives both kinds.
    const bool fans = only != QLatin1String("bootloaders");
    const bool bootloaders = only != QLatin1String("fans");

    // hidapi should be initialised on one thread before several threads call hid_open at once.
    hid_init();
    // The best round of each: what the lab can do when the machine lets it.
    Times best[2];
    for (int round = 1; round <= repeats; ++round) {
        int column = 0;
        // Both sizes run in each round, so a slow spell of the machine tends to touch both
        // columns. Column 0 is one board, column 1 is several.
        for (const int n : {1, boards}) {
            const Times times = runOnce(n, modemControl, fans, bootloaders);
            if (times.fansMs < 0 && times.bootloadersMs < 0) {
                std::fprintf(stderr, "%d %s: the work failed\n", n, n == 1 ? "board" : "boards");
                return 1;
            }
            std::printf("round %d  %2d %-6s  fans %7.1f ms  bootloaders %7.1f ms\n", round, n,
                        n == 1 ? "board" : "boards", times.fansMs, times.bootloadersMs);
            std::fflush(stdout);
            // The two kinds are kept separately and may come from different rounds: 120, 110 and
            // 115 ms leave 110.
            Times &kept = best[column++];
            if (kept.fansMs < 0 || times.fansMs < kept.fansMs)
                kept.fansMs = times.fansMs;
            if (kept.bootloadersMs < 0 || times.bootloadersMs < kept.bootloadersMs)
                kept.bootloadersMs = times.bootloadersMs;
        }
    }
    double worst = 0;
    if (fans) {
        // If one board takes 100 ms, eight boards at 110 ms give 1.10, while 800 ms would give
        // 8.00.
        const double ratio = best[1].fansMs / best[0].fansMs;
        std::printf("fans: 1 board %.1f ms, %d boards %.1f ms, ratio %.2f\n", best[0].fansMs,
                    boards, best[1].fansMs, ratio);
        worst = std::max(worst, ratio);
    }
    if (bootloaders) {
        const double ratio = best[1].bootloadersMs / best[0].bootloadersMs;
        std::printf("bootloaders: 1 board %.1f ms, %d boards %.1f ms, ratio %.2f\n",
                    best[0].bootloadersMs, boards, best[1].bootloadersMs, ratio);
        worst = std::max(worst, ratio);
    }
    hid_exit();
    // With ratios of 1.10 for the fans and 1.40 for the bootloaders this prints 1.400.
    std::printf("ratio %.3f\n", worst);
    return 0;
}
