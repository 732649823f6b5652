#include "hidnodeaccess.h"

#include <QFile>
#include <QRegExp>
#include <cerrno>
#include <fcntl.h>
#include <hidapi.h>
#include <unistd.h>

namespace {
QString fromWide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

bool matchesAny(const QStringList &patterns, const QString &text)
{
    for (const QString &pattern : patterns) {
        if (QRegExp(pattern, Qt::CaseSensitive).exactMatch(text))
            return true;
    }
    return false;
}
} // namespace

QStringList HIDNodeAccess::deniedNodes(const QString &manufacturerPattern,
                                       const QStringList &productPatterns)
{
    QStringList denied;
    const QRegExp manufacturer(manufacturerPattern, Qt::CaseSensitive);
    hid_device_info *list = hid_enumerate(0, 0);
    for (const hid_device_info *info = list; info; info = info->next) {
        if (!info->path || !manufacturer.exactMatch(fromWide(info->manufacturer_string)) ||
            !matchesAny(productPatterns, fromWide(info->product_string)))
            continue;
        const QString node = QFile::decodeName(info->path);
        if (isDenied(node) && !denied.contains(node))
            denied.append(node);
    }
    hid_free_enumeration(list);
    return denied;
}

bool HIDNodeAccess::isDenied(const QString &node)
{
    // Asking the kernel is the only honest test: mode bits, ACLs (udev's
    // uaccess tag), groups and capabilities all take part in the answer.
    const int fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EACCES || errno == EPERM;
}
