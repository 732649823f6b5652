#pragma once

#include "clicommand.h"
#include "devicearrival.h"
#include "flashjob.h"
#include "rs485line.h"
#include "uartbusscan.h"
#include "updatehistory.h"
#include "updatetypes.h"

#include <QList>
#include <QStringList>

// "flash FILE.dfu": the updater's package check, erase, write and launch on
// one USB bootloader, on every one with --all (in parallel, one runner each),
// or on a device of an RS-485 bus with --transport rs485.
class FlashCommand : public CliCommand
{
    Q_OBJECT

public:
    using CliCommand::CliCommand;

    void addOptions(QCommandLineParser &parser) override;
    bool configure(const QCommandLineParser &parser, QString *error) override;
    QString refusalCode() const override { return m_refusalCode; }
    void start() override;
    void interrupt() override;

private:
    struct Target
    {
        QString label;
        UpdateTarget target;
        // A running fan: its port and serial number.
        QString fanPort;
        QString fanSerial;
    };

    // The bootloaders to work on, or the exit status when there are none
    // (the reason already told).
    // Reads the package's header and text: false with the reason when the
    // file cannot be read or is no valid firmware package.
    bool readPackage(QString *error);
    int usbTargets(QList<Target> *targets);
    // The device at m_address on the bus.
    Target rs485Target() const;
    // Flashes the devices present (after --wait, once they are).
    void begin();
    // The port checked, then the address given or the one device a bus scan
    // finds; a bus of several is refused as several USB boards are.
    void beginRs485();
    void scanned();
    void startJobs(const QList<Target> &targets);
    // Ends the command before any device was touched: the reason is told.
    void refuse(int status, const QString &code);
    // A bootloader or a running fan that the command would take is there.
    bool anyPresent() const;
    void jobDone();
    QString outcomeText(const FlashJob &job) const;

    QString m_file;
    QString m_refusalCode = QStringLiteral("usage");
    quint32 m_boardId = 0;
    qint64 m_imageSize = 0;
    bool m_rs485 = false;
    bool m_all = false;
    bool m_launch = true;
    QString m_serial;
    QString m_port;
    int m_address = -1;
    Rs485Line m_line;
    UartBusScan m_scan;
    QList<FlashJob *> m_jobs;
    UpdateHistory m_history;
    bool m_interrupted = false;
    int m_waitMs = -1;
    DeviceArrival m_arrival;
};
