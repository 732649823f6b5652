#pragma once

#include "doctorcheck.h"
#include "serialaccessdiagnosis.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>

class InvokingUser;

// What stands between this user and the maker's USB bootloaders: the udev
// rule that opens their nodes, and the hidraw and usbfs nodes of the ones
// plugged in now. The kernel is asked (an open for reading and writing), so
// modes, groups, ACLs and capabilities all count.
class UsbAccessCheck
{
    Q_DECLARE_TR_FUNCTIONS(UsbAccessCheck)

public:
    // The folders udev reads rules from, the installed one first.
    static QStringList rulesFolders();
    static QString rulesFileName();
    // The embedded rules file (its resource name is not the installed one).
    static QString rulesResource();

    static DoctorCheck udevRule();
    // What gives this user a bootloader node with these facts: joining its
    // group only when that group may read and write it and is not root's,
    // else the udev rule (seat's user and plugdev).
    static QString nodeFix(const SerialAccessDiagnosis::NodeFacts &facts,
                           const QString &userName = QStringLiteral("$USER"));
    // One check per node of every present bootloader, for this user or the
    // one who ran sudo; none when no bootloader is plugged in.
    static QList<DoctorCheck> bootloaderNodes(const InvokingUser *user = nullptr);

private:
    static QString installRulesCommand();
};
