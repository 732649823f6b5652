/*
 * Finds the HID nodes this process may not open: hidapi supplies the list, the device strings
 * narrow it down, and each node left is tried with a real open().
 */
#include "hidnodeaccess.h"

#include "usbstringdescriptor.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <hidapi.h>
#include <unistd.h>

namespace {
bool matchesAny(const QStringList &patterns, const QString &text)
{
    for (const QString &pattern : patterns) {
        // Anchoring makes the pattern cover the whole string: "Boot" does not match "Bootloader".
        // An empty pattern list matches nothing.
        if (QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch())
            return true;
    }
    return false;
}
} // namespace

QStringList HIDNodeAccess::deniedNodes(const QString &manufacturerPattern,
                                       const QStringList &productPatterns)
{
    QStringList denied;
    const QRegularExpression manufacturer(QRegularExpression::anchoredPattern(manufacturerPattern));
    hid_device_info *list = hid_enumerate(0, 0);
    for (const hid_device_info *info = list; info; info = info->next) {
        if (!info->path ||
            !manufacturer.match(UsbStringDescriptor::fromWide(info->manufacturer_string))
                 .hasMatch() ||
            !matchesAny(productPatterns, UsbStringDescriptor::fromWide(info->product_string)))
            continue;
        const QString node = QFile::decodeName(info->path);
        // A path can occur in more than one entry of the list; it is reported once.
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
    // A node that has vanished (ENOENT) or is busy (EBUSY) therefore does not count as denied.
    return errno == EACCES || errno == EPERM;
}
