/*
 * Keeps the emulated fan's curve as records by index and computes speeds from them. Records come
 * in as text through store(), and setCurve() takes the same way by formatting its points first, so
 * both pass the same checks. Speed queries rebuild the curve from the records on each call, so
 * they follow every change at once.
 */
#include "fanrecordstore.h"

#include "curveevaluation.h"
#include "fanprotocol.h"
#include "splinecurve.h"

#include <QList>
#include <algorithm>

// Parses into a local record and inserts it at the end, so a refused payload leaves the stored
// records untouched. An accepted one replaces a record with the same index.
bool FanRecordStore::store(const QByteArray &payload)
{
    const QList<QByteArray> fields = payload.split(';');
    if (fields.size() != 6)
        return false;
    bool ok = false;
    FanRecord record;
    if (fields.at(0).size() != 2)
        return false;
    // Two hexadecimal digits: "0a" is record 10. The duty after it is a decimal whole number.
    record.index = fields.at(0).toInt(&ok, 16);
    if (!ok || record.index < 0 || record.index >= FanProtocol::kMaxRecords)
        return false;
    record.duty = fields.at(1).toInt(&ok);
    if (!ok || record.duty < 0 || record.duty > 100)
        return false;
    double *const targets[] = {&record.coefficients.c0, &record.coefficients.c1,
                               &record.coefficients.c2, &record.coefficients.c3};
    for (int i = 0; i < 4; ++i) {
        *targets[i] = fields.at(i + 2).toDouble(&ok);
        if (!ok)
            return false;
    }
    // Kept as received, because formatting the parsed numbers again could give different text.
    record.text = payload;
    m_records.insert(record.index, record);
    return true;
}

void FanRecordStore::erase()
{
    m_records.clear();
}

void FanRecordStore::setCurve(const QVector<CurvePoint> &points)
{
    erase();
    QVector<CurvePoint> sorted = points;
    std::sort(sorted.begin(), sorted.end(),
              [](const CurvePoint &a, const CurvePoint &b) { return a.duty < b.duty; });
    // The points are sorted by now, so those with the highest duties are dropped.
    if (sorted.size() > FanProtocol::kMaxRecords)
        sorted.resize(FanProtocol::kMaxRecords);
    // The records the host itself would write for these points; a lone point
    // (which the host refuses to write) becomes a flat curve.
    bool ok = false;
    QVector<SplineCoefficients> spline = computeSpline(sorted, &ok);
    // Without a spline, every point gets a constant segment at its own speed, which also keeps one
    // coefficient set per point for the loop below.
    if (!ok) {
        spline.clear();
        for (const CurvePoint &p : sorted) {
            SplineCoefficients flat;
            flat.c0 = p.speed;
            spline << flat;
        }
    }
    // store() checks these records too, so a point with a duty outside 0 to 100 is left out.
    for (int i = 0; i < sorted.size(); ++i)
        store(formatRecord(i, sorted.at(i).duty, spline.at(i)));
}

void FanRecordStore::factoryReset()
{
    setCurve(factoryCurve());
    m_flags = 0;
}

QVector<CurvePoint> FanRecordStore::factoryCurve()
{
    return {{10, 1274}, {13, 1380}, {25, 1720}, {50, 6000}};
}

// Index 10 at duty 25 with c0 = 1720 and the rest zero gives
// "0a;25;1720.000000;0.000000;0.000000;0.000000".
QByteArray FanRecordStore::formatRecord(int index, int duty, const SplineCoefficients &c)
{
    return QByteArray::number(index, 16).rightJustified(2, '0') + ';' + QByteArray::number(duty) +
           ';' + QByteArray::number(c.c0, 'f', 6) + ';' + QByteArray::number(c.c1, 'f', 6) + ';' +
           QByteArray::number(c.c2, 'f', 6) + ';' + QByteArray::number(c.c3, 'f', 6);
}

// The pointer leads into the map, so use it before the records change.
const FanRecord *FanRecordStore::record(int index) const
{
    auto it = m_records.constFind(index);
    return it == m_records.constEnd() ? nullptr : &it.value();
}

QVector<FanRecord> FanRecordStore::records() const
{
    QVector<FanRecord> out;
    for (const FanRecord &r : m_records)
        out << r;
    return out;
}

namespace {
// The records in index order are the curve, as the host's preview sees it.
struct StoredCurve
{
    QVector<CurvePoint> points;
    QVector<SplineCoefficients> coefficients;

    explicit StoredCurve(const QMap<int, FanRecord> &records)
    {
        for (const FanRecord &r : records) {
            // c0 serves as the speed at the point, with its fraction cut off.
            points << CurvePoint{r.duty, std::int32_t(r.coefficients.c0)};
            coefficients << r.coefficients;
        }
    }
    double speedAt(double duty) const
    {
        // A cubic can dip below zero between points, but a fan speed cannot.
        return std::max(0.0, evaluateCurve(points, coefficients, duty));
    }
};
} // namespace

double FanRecordStore::speedAt(double duty) const
{
    return StoredCurve(m_records).speedAt(duty);
}

double FanRecordStore::maximumSpeed() const
{
    // Sampled rather than solved: a stored cubic may peak between its points.
    const StoredCurve curve(m_records);
    double best = 0.0;
    // Takes 1001 samples from 0.0 to 100.0 %. Counting in whole tenths avoids the rounding error
    // that adding 0.1 repeatedly would build up.
    for (int tenth = 0; tenth <= 1000; ++tenth)
        best = std::max(best, curve.speedAt(tenth / 10.0));
    return best;
}
