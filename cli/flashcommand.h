#pragma once

#include "clicommand.h"
#include "devicearrival.h"
#include "flashjob.h"
#include "updatehistory.h"
#include "updatetypes.h"

#include <QList>
#include <QStringList>
#include <QVariantHash>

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
    int rs485Targets(QList<Target> *targets);
    // Flashes the devices present (after --wait, once they are).
    void begin();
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
    uint m_baud = 0;
    // The line parameters given on the command line, used as they are.
    QVariantHash m_line;
    QList<FlashJob *> m_jobs;
    UpdateHistory m_history;
    bool m_interrupted = false;
    int m_waitMs = -1;
    DeviceArrival m_arrival;
};
