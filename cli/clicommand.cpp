/*
 * Gives the commands their shared steps: waiting for a device, checking a port and scanning its
 * bus, relaying progress and ending early. The steps work through signals of objects the caller
 * owns, and text, progress and results go through the one CliOutput. A command ends by emitting
 * finished() with its exit status, after its result was printed.
 */
#include "clicommand.h"

#include "cliexit.h"
#include "clioutput.h"
#include "devicearrival.h"
#include "portprobe.h"
#include "rs485line.h"
#include "uartbusscan.h"

#include <QJsonObject>
#include <QMetaObject>

CliCommand::CliCommand(CliOutput &output, QObject *parent) : QObject(parent), out(output) {}

QString CliCommand::refusalCode() const
{
    return QStringLiteral("usage");
}

void CliCommand::interrupt()
{
    emit finished(CliExit_Failure);
}

void CliCommand::relayProgress(int devices, const QString &label, const QString &phase, int percent)
{
    out.progress(devices > 1 ? label : QString(), phase, percent);
}

void CliCommand::endEarly(const QString &command, int status, const QString &code)
{
    out.result(command, status, QJsonObject{{QStringLiteral("code"), code}});
    // Queued, so the caller gets back to the event loop before anyone hears finished(). The status
    // is captured by value because this call is over by then.
    QMetaObject::invokeMethod(
        this, [this, status] { emit finished(status); }, Qt::QueuedConnection);
}

int CliCommand::scanBus(UartBusScan &scan, const QString &port, const Rs485Line &line,
                        const std::function<void()> &scanned)
{
    const int status = PortProbe::check(out, port);
    if (status != CliExit_Ok)
        return status;
    connect(&scan, &UartBusScan::listening, this, [this](int address) {
        // Integer percent: with 255 addresses, address 51 gives 5100 / 255 = 20.
        out.progress(QString(), QStringLiteral("scan"), address * 100 / UartBusScan::kAddresses,
                     address, UartBusScan::kAddresses);
    });
    connect(&scan, &UartBusScan::finished, this, scanned);
    QString error;
    if (scan.start(port, line.baud(), line.parameters(), &error))
        return CliExit_Ok;
    out.message(CliOutput::escaped(error));
    return CliExit_NoDevice;
}

void CliCommand::beginOnArrival(DeviceArrival &arrival, int waitMs,
                                const std::function<bool()> &present,
                                const std::function<void()> &begin)
{
    // Only a negative value skips the wait; 0 goes on to DeviceArrival, where it means no limit.
    if (waitMs < 0) {
        begin();
        return;
    }
    connect(&arrival, &DeviceArrival::waiting, this,
            [this] { out.progress(QString(), QStringLiteral("wait-device"), -1); });
    // ended() also comes when the limit passed, so begin() must cope with finding no device.
    connect(&arrival, &DeviceArrival::ended, this, [this, begin] {
        out.endProgress();
        begin();
    });
    arrival.start(present, waitMs);
}

bool CliCommand::endWaitOnInterrupt(DeviceArrival &arrival, const QString &command)
{
    if (!arrival.isWaiting())
        return false;
    // Stops the timer first: a later ended() would begin the work after its interruption was
    // reported.
    arrival.cancel();
    out.endProgress();
    out.message(tr("Interrupted while waiting for a device; nothing was done."));
    out.result(command, CliExit_Failure,
               QJsonObject{{QStringLiteral("code"), QStringLiteral("interrupted")}});
    emit finished(CliExit_Failure);
    return true;
}
