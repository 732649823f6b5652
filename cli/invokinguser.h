#pragma once

#include "serialaccessdiagnosis.h"

#include <QString>
#include <QVector>

#include <sys/types.h>

// The user who ran the tool through sudo. Run as root, every node opens, so
// root's own view says nothing about the user who will work with the
// devices: doctor checks for that user instead, as far as the system tells
// (their groups in the group database, and whether a process with their
// identity may open a node).
class InvokingUser
{
public:
    // The user SUDO_USER names, when this process runs as root and that
    // user exists and is not root; false otherwise.
    static bool find(InvokingUser *user);

    QString name() const { return m_name; }
    // Whether a process with this user's identity and groups may read and
    // write the node: asked of the kernel in a child process, so modes,
    // groups and ACLs (the desktop's uaccess) all count.
    bool mayOpen(const QString &node) const;
    // The node as this user meets it. Session groups are those of the group
    // database: the user's own login session is not this process's to see.
    SerialAccessDiagnosis::NodeFacts inspect(const QString &node) const;

private:
    QString m_name;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QVector<gid_t> m_groups;
};
