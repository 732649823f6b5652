#pragma once

#include "clicommand.h"
#include "doctorcheck.h"

#include <QList>

// "doctor": what stands between this user and the devices, each finding
// with the command that clears it. "--print-rules" writes the udev rule the
// bootloaders need, for the fix to install.
class DoctorCommand : public CliCommand
{
    Q_OBJECT

public:
    using CliCommand::CliCommand;

    void addOptions(QCommandLineParser &parser) override;
    bool configure(const QCommandLineParser &parser, QString *error) override;
    void start() override;

private:
    QList<DoctorCheck> runChecks() const;
    int report(const QList<DoctorCheck> &checks);

    bool m_printRules = false;
};
