/*
 * Turns facts about serial device nodes into findings, with a detail and, where something is
 * wrong, a fix. groupMembership() picks one port to stand for all and leaves the judgement to
 * groupFinding(), which works only from the facts handed to it. fanPorts() instead goes through
 * the Vorlan2 ports and tries to open each one that its facts call accessible. In both, a given
 * InvokingUser supplies the facts; without one, SerialAccessDiagnosis::inspect() does.
 */
#include "serialaccesscheck.h"

#include "invokinguser.h"

#include "serialaccessdiagnosis.h"
#include "serialportcatalog.h"

#include <QFile>
#include <QSerialPort>

#include <unistd.h>

DoctorCheck SerialAccessCheck::groupMembership(const InvokingUser *user)
{
    DoctorCheck check;
    check.id = QStringLiteral("serial-group");
    // Root with no InvokingUser is judged as itself; with one, the finding must be about that
    // user, whose groups still matter.
    if (geteuid() == 0 && !user) {
        check.subject = QStringLiteral("root");
        check.detail = tr("Running as root: every serial port opens.");
        return check;
    }
    // The group is the one that owns the serial nodes here: a fan
    // emulator's if one is plugged in, else any serial port's.
    const QList<SerialPortEntry> entries = SerialPortCatalog::list();
    if (entries.isEmpty()) {
        check.detail = tr("No serial port to look at.");
        return check;
    }
    // The first listed port is the fallback; the first Vorlan2 one replaces it.
    SerialPortEntry port = entries.constFirst();
    for (const SerialPortEntry &entry : entries) {
        if (entry.isVorlan2) {
            port = entry;
            break;
        }
    }
    if (user)
        return groupFinding(port.systemLocation, user->inspect(port.systemLocation), user->name());
    return groupFinding(port.systemLocation, SerialAccessDiagnosis::inspect(port.systemLocation));
}

DoctorCheck SerialAccessCheck::groupFinding(const QString &location,
                                            const SerialAccessDiagnosis::NodeFacts &facts,
                                            const QString &userName)
{
    DoctorCheck check;
    check.id = QStringLiteral("serial-group");
    check.subject = facts.groupName.isEmpty() ? location : facts.groupName;
    if (facts.groupIsRoot || facts.groupName == QLatin1String("root") || !facts.groupCanReadWrite) {
        // No group to join: root's would give far more than the ports, and
        // one without read and write access to the node gives nothing.
        check.subject = location;
        // Access can come by another way than the group, so this is looked at before the finding
        // is marked as failed.
        if (facts.accessible) {
            check.detail = tr("This user may open the serial ports (not through their group).");
            return check;
        }
        check.ok = false;
        check.detail =
            tr("The serial device node %1 is not open to a serial device group (its "
               "group: %2).")
                .arg(location, facts.groupName.isEmpty() ? QStringLiteral("?") : facts.groupName);
        check.fix = tr("ask the administrator to give the serial ports to the group dialout with "
                       "a udev rule, then join that group");
        return check;
    }
    // The session is asked before the group database: a user added a moment ago is in the database
    // but not yet in the groups of the running login, and needs a new login rather than another
    // usermod.
    if (facts.inSessionGroups) {
        check.detail = tr("You are in the serial device group.");
    } else if (facts.inGroupDatabase) {
        check.ok = false;
        check.detail = tr("You were added to the serial device group, but this login session "
                          "does not have it yet.");
        check.fix = tr("log out and log in again");
    } else {
        check.ok = false;
        check.detail = tr("You are not in the serial device group: serial ports will not open.");
        // With the group dialout and the default userName this reads "sudo usermod -aG dialout
        // $USER (then log out and log in again)"; the shell fills in $USER.
        check.fix = QStringLiteral("sudo usermod -aG %1 %2").arg(check.subject, userName) +
                    QStringLiteral(" (") + tr("then log out and log in again") + QLatin1Char(')');
    }
    return check;
}

QList<DoctorCheck> SerialAccessCheck::fanPorts(const InvokingUser *user)
{
    QList<DoctorCheck> checks;
    for (const SerialPortEntry &entry : SerialPortCatalog::list()) {
        if (!entry.isVorlan2)
            continue;
        DoctorCheck check;
        check.id = QStringLiteral("serial-port");
        check.subject = entry.systemLocation;
        SerialAccessDiagnosis::NodeFacts facts =
            user ? user->inspect(entry.systemLocation)
                 : SerialAccessDiagnosis::inspect(entry.systemLocation);
        // A node without access is not tried at all, and diagnose() gets PermissionError for it; a
        // failed open below puts its own error here.
        QSerialPort::SerialPortError error = QSerialPort::PermissionError;
        if (facts.accessible) {
            // Held by another program is what an open finds out: the
            // kernel's exclusive mode and Qt's lock file both count.
            QSerialPort port(entry.portName);
            if (port.open(QIODevice::ReadWrite)) {
                port.close();
                check.detail = tr("A Vorlan2 fan emulator (%1); this user may open it.")
                                   .arg(entry.serialNumber);
                checks.append(check);
                continue;
            }
            error = port.error();
            // Looked up only after a failed open, so that diagnose() has the holder among its
            // facts.
            facts.holder = SerialAccessDiagnosis::findHolder(entry.systemLocation);
        }
        const SerialAccessDiagnosis::Result result =
            SerialAccessDiagnosis::diagnose(entry.portName, error, facts);
        check.ok = false;
        check.detail = result.reason;
        check.fix = result.fix;
        checks.append(check);
    }
    return checks;
}
