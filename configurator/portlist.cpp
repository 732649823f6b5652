#include "portlist.h"

#include "serialportcatalog.h"
#include "settingskeys.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QSettings>

namespace {
// Devices plugged in or out show up in the port list within about a second.
constexpr int kPortRescanMs = 800;
} // namespace

PortList::PortList(QComboBox *combo, QAbstractButton *connectButton, QObject *parent)
    : QObject(parent), m_combo(combo), m_connectButton(connectButton)
{
    m_rescan.setInterval(kPortRescanMs);
    connect(&m_rescan, &QTimer::timeout, this, &PortList::refresh);
}

QLabel *PortList::createHint(QWidget *page)
{
    m_hint = new QLabel(page);
    m_hint->setObjectName(QStringLiteral("portHintLabel"));
    m_hint->setWordWrap(true);
    m_hint->setText(tr("No serial port found. Plug in the fan emulator: it appears here by "
                       "itself. On Linux the port is /dev/ttyACM0 or similar."));
    m_hint->hide();
    return m_hint;
}

QString PortList::currentPort() const
{
    return m_combo->currentData().toString();
}

void PortList::setFollowing(bool following)
{
    if (following)
        m_rescan.start();
    else
        m_rescan.stop();
}

void PortList::rescan()
{
    m_presence = SerialPortCatalog::presence();
    list(SerialPortCatalog::list(), true);
}

void PortList::refresh()
{
    // A full list costs tens of milliseconds of CPU: taken only when a tty
    // came or went since the last one.
    const QByteArray presence = SerialPortCatalog::presence();
    if (!presence.isEmpty() && presence == m_presence)
        return;
    const QList<SerialPortEntry> entries = SerialPortCatalog::list();
    QStringList names;
    for (const SerialPortEntry &entry : entries)
        names << entry.portName;
    // A port may show in the system a moment before it lists: after a
    // change the list is taken again until it repeats itself.
    const bool settled = names == m_listed;
    m_presence = settled ? presence : QByteArray();
    // Rebuilt only when a port came or went: the user may have the list open.
    if (!settled)
        list(entries, false);
}

// The port's own name stays the entry's text, so that it can be typed to
// and matched; description and serial number follow it and fill the tool tip.
void PortList::list(const QList<SerialPortEntry> &entries, bool preselect)
{
    const QString previous = currentPort();
    m_combo->clear();
    m_listed.clear();
    for (const SerialPortEntry &entry : entries) {
        QString text = entry.portName;
        if (!entry.description.isEmpty())
            text += QStringLiteral(" - ") + entry.description;
        if (!entry.serialNumber.isEmpty())
            text += QStringLiteral(" (%1)").arg(entry.serialNumber);
        m_combo->addItem(text, entry.portName);
        QStringList tip{entry.systemLocation};
        if (!entry.description.isEmpty())
            tip << entry.description;
        if (!entry.manufacturer.isEmpty())
            tip << entry.manufacturer;
        if (!entry.serialNumber.isEmpty())
            tip << tr("Serial number %1").arg(entry.serialNumber);
        m_combo->setItemData(m_combo->count() - 1, tip.join(QLatin1Char('\n')), Qt::ToolTipRole);
        m_listed << entry.portName;
    }
    // A port the user picked stays picked while it is there.
    QString chosen = preselect ? QString() : previous;
    if (!m_listed.contains(chosen))
        chosen = SerialPortCatalog::preselect(
            entries, QSettings().value(QLatin1String(SettingsKeys::kPort)).toString());
    m_combo->setCurrentIndex(qMax(0, int(m_listed.indexOf(chosen))));
    m_connectButton->setEnabled(!entries.isEmpty());
    if (m_hint)
        m_hint->setVisible(entries.isEmpty());
}
