/*
 * Builds a serial node in a fixed order (pty, device record, links, modem-control handler) and
 * runs close() when a step after the pty fails. The attached handler outlasts close():
 * m_ioctlAttached remembers it, so that reopening the node does not attach it twice.
 */
#include "labttynode.h"

#include "usbhostrecord.h"
#include "labtestbed.h"
#include "modemcontrolioctl.h"
#include "usbserialrecord.h"

#include <unistd.h>

LabTtyNode::LabTtyNode(const QString &nodeName)
    : m_nodeName(nodeName), m_modem(std::make_unique<ModemControlIoctl>())
{
}

LabTtyNode::~LabTtyNode()
{
    close();
    // A handler left attached by close() is detached here, so the testbed must outlive this
    // object.
    if (m_bed && m_ioctlAttached)
        m_bed->detachIoctl(devNode());
}

bool LabTtyNode::open(LabTestbed &bed, const UsbSerialRecord &record, QString *error)
{
    // While the node is open, a new record is ignored.
    if (isOpen())
        return true;
    m_bed = &bed;
    m_sysPaths = record.sysPaths();
    if (!m_pty.open(error))
        return false;
    if (!bed.addDevices(UsbHostRecord::missingParents(bed, record.bus) + record.text(), error) ||
        !bed.linkDeviceNode(m_nodeName, m_pty.path(), record.majorMinor())) {
        // linkDeviceNode() gives no message, so one is filled in, provided the caller's string was
        // empty.
        if (error && error->isEmpty())
            *error = QStringLiteral("cannot create %1").arg(devNode());
        close();
        return false;
    }
    if (!attachModemControl(error)) {
        close();
        return false;
    }
    return true;
}

void LabTtyNode::close()
{
    if (!isOpen())
        return;
    if (m_bed) {
        // Children first: umockdev removes no device that still has any.
        for (auto path = m_sysPaths.crbegin(); path != m_sysPaths.crend(); ++path)
            m_bed->removeDevice(*path);
        m_bed->unlinkDeviceNode(m_nodeName, m_pty.path());
    }
    // Last, so the device is already gone from the testbed when the host sees the hang-up.
    m_pty.close();
}

void LabTtyNode::setModemControlEmulated(bool emulated)
{
    m_modemControl = emulated;
    // While closed, open() catches up.
    if (isOpen())
        attachModemControl(nullptr);
}

bool LabTtyNode::attachModemControl(QString *error)
{
    // Nothing to do before the first open() or when the handler is already in the wanted state.
    if (!m_bed || m_ioctlAttached == m_modemControl)
        return true;
    if (m_modemControl) {
        m_ioctlAttached = m_bed->attachIoctl(devNode(), m_modem->handler(), error);
        return m_ioctlAttached;
    }
    m_bed->detachIoctl(devNode());
    m_ioctlAttached = false;
    return true;
}

QByteArray LabTtyNode::readAvailable()
{
    QByteArray input;
    char buffer[4096];
    while (m_pty.isOpen()) {
        const ssize_t n = ::read(m_pty.master(), buffer, sizeof buffer);
        // The master does not block, so an empty pty ends the loop with an error from read().
        if (n <= 0)
            break;
        input.append(buffer, int(n));
    }
    return input;
}

int LabTtyNode::writeSome(const QByteArray &bytes)
{
    if (!m_pty.isOpen() || bytes.isEmpty())
        return 0;
    const ssize_t n = ::write(m_pty.master(), bytes.constData(), size_t(bytes.size()));
    // If 6 of 10 bytes fit, this returns 6 and the caller has to offer the other 4 again.
    return n > 0 ? int(n) : 0;
}
