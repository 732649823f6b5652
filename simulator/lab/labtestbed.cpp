// GLib's headers name a struct member "signals", which Qt defines as a macro.
#include <umockdev.h>

#include "labtestbed.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

LabTestbed::LabTestbed()
{
    m_bed = umockdev_testbed_new();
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
    if (umockdev_testbed_add_from_string(m_bed, record.constData(), &gerror))
        return true;
    if (error)
        *error = QString::fromUtf8(gerror ? gerror->message : "unknown umockdev error");
    if (gerror)
        g_error_free(gerror);
    return false;
}

void LabTestbed::removeDevice(const QString &sysPath)
{
    const QByteArray path = sysPath.toLocal8Bit();
    if (!QFileInfo(m_rootDir + sysPath).isDir())
        return;
    umockdev_testbed_uevent(m_bed, path.constData(), "remove");
    umockdev_testbed_remove_device(m_bed, path.constData());
}

namespace {
QString ptyMapName(const QString &ptyPath)
{
    QString name = ptyPath;
    return name.replace(QLatin1Char('/'), QLatin1Char('_'));
}
} // namespace

bool LabTestbed::linkDeviceNode(const QString &node, const QString &ptyPath,
                                const QString &majorMinor)
{
    const QString devDir = m_rootDir + QStringLiteral("/dev");
    QDir().mkpath(devDir + QStringLiteral("/.ptymap"));
    QFile::remove(devDir + QLatin1Char('/') + node);
    QFile::remove(devDir + QStringLiteral("/.ptymap/") + ptyMapName(ptyPath));
    return QFile::link(ptyPath, devDir + QLatin1Char('/') + node) &&
           QFile::link(majorMinor, devDir + QStringLiteral("/.ptymap/") + ptyMapName(ptyPath));
}

void LabTestbed::unlinkDeviceNode(const QString &node, const QString &ptyPath)
{
    const QString devDir = m_rootDir + QStringLiteral("/dev");
    QFile::remove(devDir + QLatin1Char('/') + node);
    QFile::remove(devDir + QStringLiteral("/.ptymap/") + ptyMapName(ptyPath));
}

bool LabTestbed::attachIoctl(const QString &devNode, UMockdevIoctlBase *handler, QString *error)
{
    GError *gerror = nullptr;
    if (umockdev_testbed_attach_ioctl(m_bed, devNode.toLocal8Bit().constData(), handler, &gerror))
        return true;
    if (error)
        *error = QString::fromUtf8(gerror ? gerror->message : "cannot attach ioctl handler");
    if (gerror)
        g_error_free(gerror);
    return false;
}

void LabTestbed::detachIoctl(const QString &devNode)
{
    umockdev_testbed_detach_ioctl(m_bed, devNode.toLocal8Bit().constData(), nullptr);
}
