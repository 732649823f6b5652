#pragma once

// Makes the calling thread, and the threads it starts while this object
// lives, subject to file permission bits as an unprivileged user is: a test
// run as root otherwise opens any device node, whatever its mode. Without
// those capabilities (an ordinary user) there is nothing to drop.
class FileAccessAsUser
{
public:
    FileAccessAsUser();
    ~FileAccessAsUser();
    FileAccessAsUser(const FileAccessAsUser &) = delete;
    FileAccessAsUser &operator=(const FileAccessAsUser &) = delete;

    bool isValid() const { return m_valid; }

private:
    bool m_valid = false;
    unsigned int m_savedEffective = 0;
};
