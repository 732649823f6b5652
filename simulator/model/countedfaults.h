#pragma once

#include <QVector>

// Armed faults of a device model. Every event passes through take(), which
// counts it against each fault that watches it (`matches`) and hands back the
// faults that act on it: a fault lets its `skip` first events pass, then acts
// on `count` of them (-1: on all that follow) and is dropped when used up.
template <typename Fault> class CountedFaults
{
public:
    void add(const Fault &fault) { m_faults << fault; }
    void clear() { m_faults.clear(); }
    QVector<Fault> pending() const { return m_faults; }

    template <typename Matches> QVector<Fault> take(Matches matches)
    {
        QVector<Fault> acting;
        for (auto it = m_faults.begin(); it != m_faults.end();) {
            if (!matches(*it)) {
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

private:
    QVector<Fault> m_faults;
};

// Whether one of the acting faults is of this kind; its value in *value.
template <typename Fault>
bool hasFault(const QVector<Fault> &faults, typename Fault::Kind kind, int *value = nullptr)
{
    for (const Fault &fault : faults) {
        if (fault.kind == kind) {
            if (value)
                *value = fault.value;
            return true;
        }
    }
    return false;
}
