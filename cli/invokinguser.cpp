/*
 * Works out, for a process run as root through sudo, what the user behind it may do with a device
 * node. find() has to succeed first, as it fills in the ids and groups the other methods rely on.
 * inspect() collects owner group and mode from stat() and leaves the question of real access to
 * mayOpen(), which tries it under the user's identity in a forked child.
 */
#include "invokinguser.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <vector>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr int kMaxGroups = 1024;
constexpr size_t kBufferBytes = 16384;
} // namespace

bool InvokingUser::find(InvokingUser *user)
{
    if (geteuid() != 0)
        return false;
    const QByteArray name = qgetenv("SUDO_USER");
    if (name.isEmpty() || name == "root")
        return false;
    std::vector<char> buffer(kBufferBytes);
    passwd pw{};
    passwd *found = nullptr;
    // An unknown name returns 0 with found left null, so both are tested. The uid test also
    // refuses an account with uid 0 that is not called "root".
    if (getpwnam_r(name.constData(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found ||
        found->pw_uid == 0)
        return false;
    user->m_name = QString::fromLocal8Bit(found->pw_name);
    user->m_uid = found->pw_uid;
    user->m_gid = found->pw_gid;
    int count = kMaxGroups;
    user->m_groups.resize(count);
    // On input count is the room in the list, on output the groups found. A user in more than
    // kMaxGroups groups gets -1, and only the primary group is added below.
    if (getgrouplist(found->pw_name, found->pw_gid, user->m_groups.data(), &count) < 0)
        count = 0;
    user->m_groups.resize(qBound(0, count, kMaxGroups));
    if (!user->m_groups.contains(found->pw_gid))
        user->m_groups.append(found->pw_gid);
    return true;
}

bool InvokingUser::mayOpen(const QString &node) const
{
    const QByteArray path = QFile::encodeName(node);
    if (path.isEmpty())
        return false;
    // The child only takes the identity and asks; nothing there allocates.
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // setuid() comes last because it gives up the root rights the other two calls need. It
        // also changes the real uid, which is the one access() checks.
        if (setgroups(size_t(m_groups.size()), m_groups.constData()) != 0 || setgid(m_gid) != 0 ||
            setuid(m_uid) != 0)
            _exit(2);
        _exit(access(path.constData(), R_OK | W_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

SerialAccessDiagnosis::NodeFacts InvokingUser::inspect(const QString &node) const
{
    SerialAccessDiagnosis::NodeFacts facts;
    struct stat st
    {
    };
    const QByteArray path = QFile::encodeName(node);
    if (path.isEmpty() || stat(path.constData(), &st) != 0)
        return facts;
    facts.exists = true;
    facts.accessible = mayOpen(node);
    facts.groupIsRoot = st.st_gid == 0;
    // Both bits must be set: mode 0660 passes, 0640 lets the group only read and does not.
    facts.groupCanReadWrite = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    std::vector<char> buffer(kBufferBytes);
    group grp{};
    group *found = nullptr;
    if (getgrgid_r(st.st_gid, &grp, buffer.data(), buffer.size(), &found) == 0 && found)
        facts.groupName = QString::fromLocal8Bit(found->gr_name);
    facts.inGroupDatabase = m_groups.contains(st.st_gid);
    facts.inSessionGroups = facts.inGroupDatabase;
    return facts;
}
