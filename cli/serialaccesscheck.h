#pragma once

#include "doctorcheck.h"
#include "serialaccessdiagnosis.h"

#include <QCoreApplication>
#include <QList>

class InvokingUser;

// What stands between this user and the fan emulators' serial ports: the
// serial device group and the user's place in it, and for each Vorlan2 port
// present whether it opens or another program holds it. The verdict on a
// port is SerialAccessDiagnosis's, the one the window shows.
class SerialAccessCheck
{
    Q_DECLARE_TR_FUNCTIONS(SerialAccessCheck)

public:
    // Whether this user (or, run as root through sudo, the user who ran
    // it) is in the group that owns the serial device nodes.
    static DoctorCheck groupMembership(const InvokingUser *user = nullptr);
    // The same for a node at location with these facts. Joining a group is
    // advised only when the group may read and write the node and is not
    // root's; otherwise the finding says what does give access. userName
    // stands in the command that joins the group.
    static DoctorCheck groupFinding(const QString &location,
                                    const SerialAccessDiagnosis::NodeFacts &facts,
                                    const QString &userName = QStringLiteral("$USER"));
    static QList<DoctorCheck> fanPorts(const InvokingUser *user = nullptr);
};
