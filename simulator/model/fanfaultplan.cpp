#include "fanfaultplan.h"

QVector<FanFault> FanFaultPlan::take(char command)
{
    QVector<FanFault> acting;
    for (auto it = m_faults.begin(); it != m_faults.end();) {
        if (it->command != 0 && it->command != command) {
            ++it;
            continue;
        }
        if (it->skip > 0) {
            --it->skip;
            ++it;
            continue;
        }
        acting << *it;
        if (it->count > 0)
            --it->count;
        if (it->count == 0)
            it = m_faults.erase(it);
        else
            ++it;
    }
    return acting;
}
