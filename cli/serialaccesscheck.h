#pragma once

#include "doctorcheck.h"
#include "serialaccessdiagnosis.h"

#include <QCoreApplication>
#include <QList>

// What stands between this user and the fan emulators' serial ports: the
// serial device group and the user's place in it, and for each Vorlan2 port
// present whether it opens or another program holds it. The verdict on a
// port is SerialAccessDiagnosis's, the one the window shows.
class SerialAccessCheck
{
    Q_DECLARE_TR_FUNCTIONS(SerialAccessCheck)

public:
    // Whether this user is in the group that owns the serial device nodes.
    static DoctorCheck groupMembership();
    static QList<DoctorCheck> fanPorts();
};
