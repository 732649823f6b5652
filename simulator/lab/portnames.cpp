/*
 * Finds a port name by walking the numbers 0 to 63 and testing two locks for each. The one in the
 * temp directory is kept as the claim; the one in the serial lock directory is only probed and
 * released.
 */
#include "portnames.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {
// The directories Qt's serial port looks at for lock files, in its order.
QString lockDirectory()
{
    const QStringList candidates = {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
                                    QStringLiteral("/var/spool/locks"),
                                    QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp")};
    for (const QString &dir : candidates) {
        const QFileInfo info(dir);
        if (info.isDir() && info.isReadable() && info.isWritable())
            return dir;
    }
    return QString();
}

bool portLockFree(const QString &path)
{
    QLockFile lock(path);
    // With 0 a lock never goes stale through age alone, however long its owner holds it.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return false;
    lock.unlock();
    return true;
}
} // namespace

QString PortNames::claimFirstFree(const QString &prefix, std::unique_ptr<QLockFile> *claim)
{
    const QString dir = lockDirectory();
    const QString claimDir = QDir::tempPath();
    for (int n = 0; n < 64 && !dir.isEmpty(); ++n) {
        const QString name = prefix + QString::number(n);
        auto mine = std::make_unique<QLockFile>(claimDir + QStringLiteral("/vorlan2-lab-") + name +
                                                QStringLiteral(".lock"));
        mine->setStaleLockTime(0);
        // Claiming before probing keeps two labs from both finding the name free. If the probe
        // fails, mine goes out of scope and gives the claim up.
        if (!mine->tryLock(0))
            continue;
        if (portLockFree(dir + QStringLiteral("/LCK..") + name)) {
            *claim = std::move(mine);
            return name;
        }
    }
    // No usable lock directory or no free number: number 0 is offered and *claim stays as it was.
    return prefix + QLatin1Char('0');
}
