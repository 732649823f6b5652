// GLib's headers name a struct member "signals", which Qt defines as a macro.
#include <umockdev.h>

#include "labtestbed.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Moves a GLib error into *error (if asked for) and frees it.
bool succeeded(bool ok, GError *gerror, const char *fallback, QString *error)
{
    // The fallback text serves a failure that came without a GError. The GError is freed even if
    // the caller wants no message.
    if (!ok && error)
        *error = QString::fromUtf8(gerror ? gerror->message : fallback);
    if (gerror)
        g_error_free(gerror);
    return ok;
}
} // namespace

LabTestbed::LabTestbed()
{
    m_bed = umockdev_testbed_new();
    // The call returns a newly allocated string, hence the g_free() once it is copied.
    gchar *root = umockdev_testbed_get_root_dir(m_bed);
    m_rootDir = QString::fromLocal8Bit(root);
    g_free(root);
}

LabTestbed::~LabTestbed()
{
    g_object_unref(m_bed);
}

bool LabTestbed::addDevices(const QByteArray &record, QString *error)
{
    GError *gerror = nullptr;
    const bool ok = umockdev_testbed_add_from_string(m_bed, record.constData(), &gerror);
    return succeeded(ok, gerror, "unknown umockdev error", error);
}

void LabTestbed::removeDevice(const QString &sysPath)
{
    const QByteArray path = sysPath.toLocal8Bit();
    // A path that is not there is passed over, so LabTtyNode::close() can go through its whole
    // list even after a record was added only in part.
    if (!QFileInfo(m_rootDir + sysPath).isDir())
        return;
    // Sent while the sysfs directory still exists, so a listener can still look the device up.
    umockdev_testbed_uevent(m_bed, path.constData(), "remove");
    umockdev_testbed_remove_device(m_bed, path.constData());
}

bool LabTestbed::hasDevice(const QString &sysPath) const
{
    return QFileInfo(m_rootDir + sysPath).isDir();
}

QString LabTestbed::nodePath(const QString &node) const
{
    return m_rootDir + QStringLiteral("/dev/") + node;
}

// For example, "/dev/pts/7" becomes "_dev_pts_7" below /dev/.ptymap.
QString LabTestbed::ptyMapPath(const QString &ptyPath) const
{
    // The preload looks the pty up under its path with the slashes flattened.
    return m_rootDir + QStringLiteral("/dev/.ptymap/") +
           QString(ptyPath).replace(QLatin1Char('/'), QLatin1Char('_'));
}

bool LabTestbed::linkDeviceNode(const QString &node, const QString &ptyPath,
                                const QString &majorMinor)
{
    QDir().mkpath(m_rootDir + QStringLiteral("/dev/.ptymap"));
    // QFile::link() fails on a name that exists, so leftovers of an earlier link have to go first.
    unlinkDeviceNode(node, ptyPath);
    // The second link's target is no file but the text "major:minor" itself, which is read back
    // from the link. If this link fails the first one stays; LabTtyNode::open() then clears it
    // through close().
    return QFile::link(ptyPath, nodePath(node)) && QFile::link(majorMinor, ptyMapPath(ptyPath));
}

void LabTestbed::unlinkDeviceNode(const QString &node, const QString &ptyPath)
{
    // This removes the links, not the pty they point to; a link that is not there is no error
    // here.
    QFile::remove(nodePath(node));
    QFile::remove(ptyMapPath(ptyPath));
}

bool LabTestbed::attachIoctl(const QString &devNode, UMockdevIoctlBase *handler, QString *error)
{
    GError *gerror = nullptr;
    const bool ok =
        umockdev_testbed_attach_ioctl(m_bed, devNode.toLocal8Bit().constData(), handler, &gerror);
    return succeeded(ok, gerror, "cannot attach ioctl handler", error);
}

void LabTestbed::detachIoctl(const QString &devNode)
{
    umockdev_testbed_detach_ioctl(m_bed, devNode.toLocal8Bit().constData(), nullptr);
}
