#pragma once

#include "bootloaderoptions.h"
#include "curvetypes.h"
#include "fanemulatormodel.h"
#include "fanfault.h"
#include "rs485simoptions.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

class DeviceLab;

// What vorlan2-sim was asked to emulate, and the command to run inside the lab.
class SimOptions
{
    Q_DECLARE_TR_FUNCTIONS(SimOptions)

public:
    // Parses the arguments (the program name first); false with a message in *error.
    // --help and --version print their text and end the process here.
    bool parse(const QStringList &arguments, QString *error);
    void applyTo(DeviceLab &lab) const;

    QStringList command;
    int replugAfterMs = 2000;
    bool trace = false;
    // --no-modem-control turns the DTR/RTS emulation of every fan off.
    bool modemControl = true;
    // The fan emulator is on the bus from the start (not with --no-fan).
    bool fanAtStart = true;
    // --fans: the fans on the bus from the start, one per board.
    int fans = 1;
    // The boards in the lab: as many as fans or bootloaders are asked for.
    int boards() const;
    BootloaderOptions bootloader;
    Rs485SimOptions rs485;

private:
    void applyTo(DeviceLab &lab, int board) const;
    static bool parseCurve(const QString &text, QVector<CurvePoint> *points);
    static bool readCurveFile(const QString &path, QVector<CurvePoint> *points);

    QString firmware = QString::fromLatin1(FanEmulatorModel::kDefaultFirmwareVersion);
    QString serial;
    QVector<CurvePoint> curve;
    int flags = -1;
    double duty = -1.0;
    int sweepMs = FanEmulatorModel::kDefaultSweepPeriodMs;
    int latencyMicros = UsbLatency::kDefaultMeanMicros;
    int jitterMicros = -1;
    int eraseMicros = FanEmulatorModel::kDefaultEraseMicros;
    QVector<FanFault> faults;
};
