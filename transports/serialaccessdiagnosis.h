#pragma once

#include <QCoreApplication>
#include <QSerialPort>
#include <QString>

// Why a serial port did not open, in plain words, and what fixes it.
//
// Qt reports a port that another program holds as PermissionError, the same as
// a device node the user may not open, so the diagnosis asks the kernel
// whether this process may read and write the node: if it may, the port is
// locked; if not, the node's group and the user's membership tell the fix.
class SerialAccessDiagnosis
{
    Q_DECLARE_TR_FUNCTIONS(SerialAccessDiagnosis)

public:
    enum class Cause
    {
        NotFound,     // the node is gone: the device was unplugged
        Busy,         // another program holds the port
        NotInGroup,   // the user is not in the node's group
        NotInSession, // in the group, but not in this login session yet
        NodeClosed,   // the node's group may not read and write it either, or is root's
        Denied,       // in the group and still refused (security policy, ACL)
        Other,
    };

    // What the system says about a device node and the user; inspect() gathers
    // it, tests may fill it in.
    struct NodeFacts
    {
        bool exists = false;
        bool accessible = false;  // this process may read and write the node
        QString groupName;        // the node's group; empty when it has no name
        bool groupIsRoot = false; // joining root's group is never the fix
        bool groupCanReadWrite = false;
        bool inSessionGroups = false; // the group is among this process's groups
        bool inGroupDatabase = false; // the user is a member in the group database
        QString holder;               // "minicom (process 1234)"; empty when not known
    };

    struct Result
    {
        Cause cause = Cause::Other;
        QString reason;
        QString fix; // may be empty
        // reason and fix as one text
        QString text() const;
    };

    // Looks at the node (stat, access, groups); names the holder only when
    // the node is accessible, that is when a lock is the likely cause.
    static NodeFacts inspect(const QString &systemLocation);
    static Result diagnose(const QString &portName, QSerialPort::SerialPortError error,
                           const NodeFacts &facts);
    // inspect() and diagnose() in one.
    static Result diagnose(const QString &portName, const QString &systemLocation,
                           QSerialPort::SerialPortError error);

    // The first other process found with the file open, as "name (process
    // pid)". Best effort: looks at no more than maxProcesses processes and
    // skips those it may not look into.
    static QString findHolder(const QString &path, int maxProcesses = kMaxScannedProcesses);
    static constexpr int kMaxScannedProcesses = 4096;
    static constexpr int kMaxScannedDescriptors = 1024;
};
