/*
 * Polls the HID device list until a bootloader with the wanted serial number and product turns up
 * or time runs out. start() stores what to look for and starts the timer, whose ticks run look();
 * the first look comes one interval after start().
 */
#include "bootloaderwait.h"

#include "deviceids.h"
#include "hidproxydesktop.h"

BootloaderWait::BootloaderWait(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &BootloaderWait::look);
}

QString BootloaderWait::serialOf(const QString &deviceName)
{
    // Everything from the third field on is taken, so a serial number that contains a colon stays
    // whole: "a:b:c:d" gives "c:d".
    return deviceName.section(QLatin1Char(':'), 2);
}

QStringList BootloaderWait::present(const QString &serial, const QStringList &products)
{
    const QString manufacturer = QString::fromLatin1(DeviceIds::kManufacturer);
    HIDProxyDesktop proxy;
    QStringList names;
    for (const QString &product : products) {
        for (const QString &name : proxy.devices(manufacturer, product)) {
            if (!names.contains(name) && (serial.isEmpty() || serialOf(name) == serial))
                names.append(name);
        }
    }
    return names;
}

void BootloaderWait::start(const QString &serial, const QStringList &products, int timeoutMs)
{
    m_serial = serial;
    m_products = products;
    m_timeoutMs = timeoutMs;
    m_clock.start();
    m_timer.start();
}

void BootloaderWait::cancel()
{
    m_timer.stop();
}

void BootloaderWait::look()
{
    // Looking comes before the time check, so a board that appears by the last tick is still
    // found.
    const QStringList names = present(m_serial, m_products);
    if (!names.isEmpty()) {
        // The timer stops before the signal, so a slot may call start() again without its new wait
        // being stopped here.
        m_timer.stop();
        emit found(names.constFirst());
    } else if (m_clock.elapsed() >= m_timeoutMs) {
        m_timer.stop();
        emit timedOut();
    }
}
