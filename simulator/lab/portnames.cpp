#include "portnames.h"

#include <QFileInfo>
#include <QLockFile>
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
} // namespace

QString PortNames::firstFree(const QString &prefix)
{
    const QString dir = lockDirectory();
    for (int n = 0; n < 64 && !dir.isEmpty(); ++n) {
        const QString name = prefix + QString::number(n);
        QLockFile lock(dir + QStringLiteral("/LCK..") + name);
        lock.setStaleLockTime(0);
        if (lock.tryLock(0)) {
            lock.unlock();
            return name;
        }
    }
    return prefix + QLatin1Char('0');
}
