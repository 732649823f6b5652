#pragma once

#include "fanrecord.h"

#include <QMap>
#include <QVector>

// The emulated firmware's configuration storage: the curve records and the two
// flag bits, with the speed that the stored curve gives at a duty.
class FanRecordStore
{
public:
    // Takes a "K" payload; false (nothing stored) when it is not a record the
    // firmware understands.
    bool store(const QByteArray &payload);
    void erase();
    // Replaces the records by the spline through the points (in duty order).
    void setCurve(const QVector<CurvePoint> &points);
    void factoryReset();

    const FanRecord *record(int index) const;
    QVector<FanRecord> records() const;

    int flags() const { return m_flags; }
    void setFlags(int flags) { m_flags = flags & 0x03; }

    double speedAt(double duty) const;
    double maximumSpeed() const;

    static QVector<CurvePoint> factoryCurve();
    static QByteArray formatRecord(int index, int duty, const SplineCoefficients &c);

private:
    QMap<int, FanRecord> m_records;
    int m_flags = 0;
};
