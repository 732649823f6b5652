/*
 * Explains why a serial port failed to open and what the user can do about it. inspect() gathers
 * facts about the device node from the file system, the process's groups and the group database,
 * and diagnose() turns them and the QSerialPort error into a cause, a reason and mostly a fix. The
 * diagnose() that takes facts does no system calls of its own, so its outcome depends only on its
 * arguments. findHolder() searches /proc for the program that has the node open.
 */
#include "serialaccessdiagnosis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool processHasGroup(gid_t gid)
{
    // POSIX leaves open whether getgroups() reports the effective group, so that one is checked
    // separately.
    if (getegid() == gid)
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    QVector<gid_t> groups(count);
    // The list is fetched in a second call, and a failure there (-1) counts as not being a member.
    const int got = getgroups(count, groups.data());
    return got > 0 && groups.mid(0, got).contains(gid);
}

// Membership as the group database records it, which a login session picks
// up only when it starts.
bool userInGroupDatabase(gid_t gid, QString *groupName)
{
    // The strings and member list that found points to live in this buffer, so it has to last
    // until the loop below is done. An entry too big for it makes the lookup fail, which reads as
    // no membership.
    QByteArray buffer(16384, Qt::Uninitialized);
    group grp{};
    group *found = nullptr;
    if (getgrgid_r(gid, &grp, buffer.data(), size_t(buffer.size()), &found) != 0 || !found)
        return false;
    *groupName = QString::fromLocal8Bit(found->gr_name);

    QByteArray pwBuffer(16384, Qt::Uninitialized);
    passwd pw{};
    passwd *user = nullptr;
    if (getpwuid_r(geteuid(), &pw, pwBuffer.data(), size_t(pwBuffer.size()), &user) != 0 || !user)
        return false;
    // The primary group is recorded in the user's own entry and is often not in the group's member
    // list.
    if (user->pw_gid == gid)
        return true;
    for (char **member = found->gr_mem; member && *member; ++member) {
        if (qstrcmp(*member, user->pw_name) == 0)
            return true;
    }
    return false;
}

// Follows the links of a name like /dev/serial/by-id/... to the node itself.
// Done by hand with readlink: realpath(), which canonicalFilePath() uses, is
// replaced by the device lab's file system layer and frees twice there.
QString resolveLinks(const QString &path)
{
    // Bounds the walk: a chain of 16 or more links gives an empty string.
    constexpr int kMaxLinks = 16;
    QString current = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < kMaxLinks; ++i) {
        const QFileInfo info(current);
        if (!info.exists())
            return QString();
        // The target may contain ".." from a relative link; cleaning it matters because
        // findHolder() compares paths as text.
        if (!info.isSymLink())
            return QDir::cleanPath(current);
        current = info.symLinkTarget();
    }
    return QString();
}
} // namespace

QString SerialAccessDiagnosis::Result::text() const
{
    // Cause::Other carries no fix, and its reason then stands without a trailing space.
    return fix.isEmpty() ? reason : reason + QLatin1Char(' ') + fix;
}

SerialAccessDiagnosis::NodeFacts SerialAccessDiagnosis::inspect(const QString &systemLocation)
{
    NodeFacts facts;
    const QByteArray path = QFile::encodeName(systemLocation);
    struct stat st
    {
    };
    // stat() follows links, so a by-id name yields the mode and group of the node itself.
    if (path.isEmpty() || stat(path.constData(), &st) != 0)
        return facts;
    facts.exists = true;
    // The effective identity, as the open itself is checked. A node that
    // stat() found but faccessat() does not is one the file system layer of
    // the device lab serves (it covers access() and not faccessat()); the
    // program is never set-uid, so access() answers for the same identity.
    facts.accessible = faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) == 0;
    // errno means something only after a failed call, so it is read here before any other call can
    // change it.
    if (!facts.accessible && errno == ENOENT)
        facts.accessible = access(path.constData(), R_OK | W_OK) == 0;
    facts.groupIsRoot = st.st_gid == 0;
    // Both bits are needed: mode 0660 passes, 0640 does not.
    facts.groupCanReadWrite = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    // Session and database are asked separately because a user added to the group after login is
    // in the second but not the first, which diagnose() reports as Cause::NotInSession.
    facts.inSessionGroups = processHasGroup(st.st_gid);
    facts.inGroupDatabase = userInGroupDatabase(st.st_gid, &facts.groupName);
    // The walk through /proc is costly, and diagnose() uses the holder only when the node is
    // accessible.
    if (facts.accessible)
        facts.holder = findHolder(systemLocation);
    return facts;
}

SerialAccessDiagnosis::Result SerialAccessDiagnosis::diagnose(const QString &portName,
                                                              QSerialPort::SerialPortError error,
                                                              const NodeFacts &facts)
{
    Result r;
    if (error == QSerialPort::DeviceNotFoundError || !facts.exists) {
        r.cause = Cause::NotFound;
        r.reason = tr("The port %1 is not there: the device has been unplugged.").arg(portName);
        r.fix = tr("Plug the device in and look for ports again.");
        return r;
    }
    if (error != QSerialPort::PermissionError && error != QSerialPort::OpenError) {
        r.cause = Cause::Other;
        r.reason = tr("The port %1 could not be opened (error %2).").arg(portName).arg(int(error));
        return r;
    }
    // The process may read and write the node, so permissions don't explain the failure and
    // another user of the port is assumed.
    if (facts.accessible) {
        r.cause = Cause::Busy;
        r.reason =
            facts.holder.isEmpty()
                ? tr("The port %1 is locked by another program.").arg(portName)
                : tr("The port %1 is locked by another program: %2.").arg(portName, facts.holder);
        r.fix = tr("Close that program, then connect again.");
        return r;
    }
    // With no name from the group database, the messages and the usermod command fall back to
    // dialout.
    const QString group = facts.groupName.isEmpty() ? QStringLiteral("dialout") : facts.groupName;
    // The order of these tests matters: joining a group helps only if it is not root's and the
    // node grants it reading and writing, so membership is looked at last.
    if (facts.groupIsRoot || group == QLatin1String("root")) {
        // Root's group opens far more than a port: never the advice.
        r.cause = Cause::NodeClosed;
        r.reason = tr("The device node of %1 belongs to the group root, not to a serial device "
                      "group.")
                       .arg(portName);
        r.fix = tr("Ask the administrator to give it to the group dialout with a udev rule, then "
                   "join that group.");
    } else if (!facts.groupCanReadWrite) {
        r.cause = Cause::NodeClosed;
        r.reason = tr("The device node of %1 may not be read and written by its group %2.")
                       .arg(portName, group);
        r.fix = tr("Ask the administrator to open it to the group %1 with a udev rule.").arg(group);
    } else if (facts.inSessionGroups) {
        r.cause = Cause::Denied;
        r.reason = tr("You are in the group %1, yet the system refuses access to %2.")
                       .arg(group, portName);
        r.fix = tr("Check the system's security settings for serial ports.");
    } else if (facts.inGroupDatabase) {
        r.cause = Cause::NotInSession;
        r.reason = tr("You are in the group %1 that may use %2, but not in this login session.")
                       .arg(group, portName);
        r.fix = tr("Log out and log in again.");
    } else {
        r.cause = Cause::NotInGroup;
        r.reason = tr("The port %1 may only be used by the group %2, and you are not in it.")
                       .arg(portName, group);
        // The -a appends; without it, -G would replace the user's other supplementary groups.
        r.fix = tr("Run \"sudo usermod -aG %1 $USER\", then log out and log in again.").arg(group);
    }
    return r;
}

SerialAccessDiagnosis::Result SerialAccessDiagnosis::diagnose(const QString &portName,
                                                              const QString &systemLocation,
                                                              QSerialPort::SerialPortError error)
{
    return diagnose(portName, error, inspect(systemLocation));
}

QString SerialAccessDiagnosis::findHolder(const QString &path, int maxProcesses)
{
    const QString target = resolveLinks(path);
    if (target.isEmpty())
        return QString();
    // The answer is meant to name another program, so this process is left out.
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QStringList processes =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    int scanned = 0;
    for (const QString &pid : processes) {
        bool numeric = false;
        pid.toUInt(&numeric);
        if (!numeric || pid == self)
            continue;
        // Only other processes count towards the limit: with maxProcesses 2, the third one ends
        // the search.
        if (scanned++ >= maxProcesses)
            break;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // QDir::System is needed for descriptors that lead to device nodes, which are not regular
        // files. Another user's fd directory is usually unreadable and simply lists nothing.
        const QStringList descriptors =
            fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (int i = 0; i < descriptors.size() && i < kMaxScannedDescriptors; ++i) {
            if (QFile::symLinkTarget(fds.filePath(descriptors.at(i))) != target)
                continue;
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            QString name;
            if (comm.open(QIODevice::ReadOnly))
                name = QString::fromLocal8Bit(comm.read(256)).trimmed();
            // The process may have ended since its descriptors were listed, leaving no name to
            // read.
            return tr("%1 (process %2)").arg(name.isEmpty() ? tr("unknown") : name, pid);
        }
    }
    // Empty means that no holder was found, not that there is none; diagnose() then words its
    // message without a name.
    return QString();
}
