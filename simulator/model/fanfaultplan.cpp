#include "fanfaultplan.h"

QVector<FanFault> FanFaultPlan::take(char command)
{
    // A fault without a command letter counts every command.
    return m_faults.take([command](const FanFault &fault) {
        return fault.command == 0 || fault.command == command;
    });
}
