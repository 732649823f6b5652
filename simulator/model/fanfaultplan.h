#pragma once

#include "countedfaults.h"
#include "fanfault.h"

#include <QVector>

// The armed faults. Every command passes through take(), which counts it
// against each fault's selection and hands back the faults that act on it.
class FanFaultPlan
{
public:
    void add(const FanFault &fault) { m_faults.add(fault); }
    void clear() { m_faults.clear(); }
    QVector<FanFault> pending() const { return m_faults.pending(); }

    QVector<FanFault> take(char command);

private:
    CountedFaults<FanFault> m_faults;
};
