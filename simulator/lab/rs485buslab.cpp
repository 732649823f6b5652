/*
 * Builds the bus first, then hands the lab an adapter on it; plugging later goes through the lab.
 */
#include "rs485buslab.h"

#include "rs485adapterdevice.h"

#include <memory>

Rs485BusLab::Rs485BusLab(const QList<quint8> &addresses, bool modemControl)
{
    for (const quint8 address : addresses)
        m_bus.addBootloader(address);
    auto adapter = std::make_unique<Rs485AdapterDevice>(m_bus);
    adapter->setModemControlEmulated(modemControl);
    // The pointer is taken before the move gives the adapter to the lab.
    m_adapter = adapter.get();
    // A message from addDevice() wins over this general one.
    if (!m_lab.addDevice(std::move(adapter), &m_error) && m_error.isEmpty())
        m_error = QStringLiteral("cannot plug the RS-485 adapter in");
}

Rs485BusLab::~Rs485BusLab() = default;

QString Rs485BusLab::portName() const
{
    return m_adapter->nodeName();
}

void Rs485BusLab::unplugAdapter()
{
    m_lab.unplugDevice(m_adapter);
}

bool Rs485BusLab::plugAdapter()
{
    return m_lab.plugDevice(m_adapter, &m_error);
}
