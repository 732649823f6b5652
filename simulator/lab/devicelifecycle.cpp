#include "devicelifecycle.h"

#include "devicelab.h"

#include <QRegularExpression>
#include <QTimer>

namespace {
// As the fan emulator's identification writes versions: "3.2Z", "1.9Z".
constexpr int kMaxVersionLength = 16;
} // namespace

DeviceLifecycle::DeviceLifecycle(DeviceLab &lab, int delayMs, QObject *parent)
    : QObject(parent), m_lab(lab), m_delayMs(delayMs)
{
    connect(&lab, &DeviceLab::fanRestartedIntoBootloader, this,
            [this] { QTimer::singleShot(m_delayMs, this, &DeviceLifecycle::enterBootloader); });
    connect(&lab, &DeviceLab::firmwareStarted, this,
            [this] { QTimer::singleShot(m_delayMs, this, &DeviceLifecycle::startFirmware); });
}

QString DeviceLifecycle::firmwareVersionIn(const QByteArray &image)
{
    static const QRegularExpression marker(
        QStringLiteral("fw ([0-9A-Za-z.]{1,%1})").arg(kMaxVersionLength));
    // Every byte, zeros included: an image is binary.
    return marker.match(QString::fromLatin1(image.constData(), image.size())).captured(1);
}

void DeviceLifecycle::enterBootloader()
{
    if (!m_lab.isBootloaderPlugged())
        m_lab.plugBootloader();
}

void DeviceLifecycle::startFirmware()
{
    const QString version = firmwareVersionIn(m_lab.bootloader().flashContents());
    if (!version.isEmpty())
        m_lab.fan().setFirmwareVersion(version);
    m_lab.plugFan();
}
