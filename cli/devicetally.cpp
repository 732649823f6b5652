/*
 * Counts each device's status and keeps the gravest: a failure replaces a missing device, never
 * the reverse.
 */
#include "devicetally.h"

#include "cliexit.h"

void DeviceTally::add(int status)
{
    ++m_total;
    if (status == CliExit_Ok) {
        ++m_succeeded;
        return;
    }
    if (status == CliExit_NoDevice && m_status == CliExit_Ok)
        m_status = CliExit_NoDevice;
    else if (status != CliExit_NoDevice)
        m_status = CliExit_Failure;
}
