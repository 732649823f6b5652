#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

class CliOutput;

// One fan emulator to work on: the port to open and the name it goes by in
// progress lines and results (its serial number when the port tells one).
struct FanTarget
{
    QString portName;
    QString systemLocation;
    QString serialNumber;
    QString label;
    // Found in the system's port list just now (not merely named by --port).
    bool listed = false;
};

// Which ports a fan command works on: the one given with --port (a name as
// listed or a device path, used as given whatever its USB identifiers), every
// Vorlan2 fan emulator with --all, or else the one present, refusing with the
// list when there are none or several.
class FanTargetChoice
{
    Q_DECLARE_TR_FUNCTIONS(FanTargetChoice)

public:
    // CliExit_Ok with *targets filled, or the exit status after telling why.
    static int choose(CliOutput &output, const QString &port, bool all, QList<FanTarget> *targets);
};
