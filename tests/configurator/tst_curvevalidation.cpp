/*
 * Checks the way from a table of points, in the order they were entered, to the spline records
 * made from it. checkAndSortCurve() refuses a table or returns it sorted by duty, and
 * computeSpline() turns the sorted points into records. prepareCurve() covers both steps and adds
 * a limit on the number of points. Its results are therefore compared with those of the two steps
 * run one after the other.
 */
#include "curvepreparation.h"
#include "curvevalidation.h"
#include "splinecurve.h"

#include "curvepoints.h"

#include <QtTest>

#include <algorithm>

class TestCurveValidation : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first, then runs its namesake once for each row.
    void refusals_data();
    void refusals();
    void sortsByDutyWithoutTouchingInput();
    void anyEntryOrderGivesSameRecords();
    void preparation_data();
    void preparation();
};

void TestCurveValidation::refusals_data()
{
    QTest::addColumn<QVector<CurvePoint>>("table");
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("duplicateDuty");

    // As int the enum values fit a test column without a metatype declaration of their own.
    const int tooFew = int(CurveCheck::TooFewPoints);
    const int dup = int(CurveCheck::DuplicateDuty);
    // The last column is a mere filler in the rows with too few points: refusals() compares it
    // only for a duplicate.
    QTest::newRow("empty") << QVector<CurvePoint>() << tooFew << 0;
    QTest::newRow("one point") << pts({{50, 1000}}) << tooFew << 0;
    // The same pair in its three possible positions. Here the two 50s are not neighbours, so
    // comparing adjacent entries of the unsorted table would miss them.
    QTest::newRow("50 20 50") << pts({{50, 1}, {20, 2}, {50, 3}}) << dup << 50;
    QTest::newRow("50 50 20") << pts({{50, 1}, {50, 2}, {20, 3}}) << dup << 50;
    QTest::newRow("20 50 50") << pts({{20, 1}, {50, 2}, {50, 3}}) << dup << 50;
    // The first repetition in table order wins, not the smallest duty.
    QTest::newRow("first repeat in table order")
        << pts({{70, 1}, {30, 2}, {70, 3}, {30, 4}}) << dup << 70;
    QTest::newRow("repeat found late")
        << pts({{30, 1}, {70, 2}, {10, 3}, {90, 4}, {10, 5}}) << dup << 10;
    // An equal speed does not excuse a repeated duty. The reported duty is 0 here, so 0 cannot be
    // read as "no duplicate"; only the check tells.
    QTest::newRow("same duty same speed") << pts({{0, 0}, {0, 0}}) << dup << 0;
}

void TestCurveValidation::refusals()
{
    QFETCH(QVector<CurvePoint>, table);
    QFETCH(int, check);
    QFETCH(int, duplicateDuty);

    const CurveCheckResult r = checkAndSortCurve(table);
    QCOMPARE(int(r.check), check);
    if (r.check == CurveCheck::DuplicateDuty)
        QCOMPARE(r.duplicateDuty, duplicateDuty);
    // A refused table yields no points at all, not a partly sorted curve.
    QVERIFY(r.sorted.isEmpty());
}

void TestCurveValidation::sortsByDutyWithoutTouchingInput()
{
    const QVector<CurvePoint> table = pts({{75, 3000}, {0, 0}, {100, 4000}, {25, 1000}});
    const QVector<CurvePoint> before = table;
    const CurveCheckResult r = checkAndSortCurve(table);
    QCOMPARE(int(r.check), int(CurveCheck::Ok));
    QCOMPARE(r.sorted, pts({{0, 0}, {25, 1000}, {75, 3000}, {100, 4000}}));
    QCOMPARE(table, before);

    // Two points are the fewest accepted here. The speeds run against the duties, so sorting by
    // speed would leave (1, 7) ahead of (0, 9) and fail.
    const CurveCheckResult two = checkAndSortCurve(pts({{1, 7}, {0, 9}}));
    QCOMPARE(int(two.check), int(CurveCheck::Ok));
    QCOMPARE(two.sorted, pts({{0, 9}, {1, 7}}));
}

// Check, sort and approximate as the window does: every permutation of the
// same points gives exactly the records of the points entered in duty order.
void TestCurveValidation::anyEntryOrderGivesSameRecords()
{
    // The points must start in ascending duty order: std::next_permutation() only moves forward
    // from the current order and ends after the last one, so another start would skip some.
    QVector<CurvePoint> table = pts({{10, 1274}, {13, 1380}, {25, 1720}, {50, 6000}, {90, 5200}});
    bool ok = false;
    const QVector<SplineCoefficients> reference =
        computeSpline(checkAndSortCurve(table).sorted, &ok);
    QVERIFY(ok);
    QCOMPARE(reference.size(), table.size());

    // Orders by duty alone, so the duties must differ. Two equal ones would count as the same
    // point and reduce the number of permutations.
    const auto byDuty = [](const CurvePoint &a, const CurvePoint &b) { return a.duty < b.duty; };
    int permutations = 0;
    do {
        const CurveCheckResult r = checkAndSortCurve(table);
        QCOMPARE(int(r.check), int(CurveCheck::Ok));
        const QVector<SplineCoefficients> rec = computeSpline(r.sorted, &ok);
        QVERIFY(ok);
        // A failed comparison leaves the function, so at() below is not reached with an index
        // beyond the shorter vector.
        QCOMPARE(rec.size(), reference.size());
        for (int i = 0; i < rec.size(); ++i) {
            QCOMPARE(rec.at(i).c0, reference.at(i).c0);
            QCOMPARE(rec.at(i).c1, reference.at(i).c1);
            QCOMPARE(rec.at(i).c2, reference.at(i).c2);
            QCOMPARE(rec.at(i).c3, reference.at(i).c3);
        }
        ++permutations;
    } while (std::next_permutation(table.begin(), table.end(), byDuty));
    // Five distinct points have 5! = 120 orders; a smaller count would mean that the loop had not
    // seen them all.
    QCOMPARE(permutations, 120);
}

// What the window and the command-line tool both write: the check's refusal
// passed on, or one record per sorted point, and no more than the device holds.
void TestCurveValidation::preparation_data()
{
    QTest::addColumn<QVector<CurvePoint>>("entered");
    QTest::addColumn<int>("error");

    QVector<CurvePoint> full;
    // Duties fall from 100 to 74 while speeds climb from 1000 to 3600, so the largest accepted
    // table also needs sorting.
    for (int i = 0; i < 27; ++i)
        full.append({100 - i, 1000 + 100 * i});
    QVector<CurvePoint> tooMany = full;
    // Duty 50 lies below the 74 where the others end. It repeats none of them, which leaves the
    // count as the only ground for refusal.
    tooMany.append({50, 500});
    QTest::newRow("one point") << pts({{50, 1000}}) << int(PreparedCurve::Error::TooFewPoints);
    QTest::newRow("duplicate") << pts({{50, 1}, {20, 2}, {50, 3}})
                               << int(PreparedCurve::Error::DuplicateDuty);
    QTest::newRow("27 points, reversed") << full << int(PreparedCurve::Error::None);
    QTest::newRow("28 points") << tooMany << int(PreparedCurve::Error::TooManyPoints);
}

void TestCurveValidation::preparation()
{
    QFETCH(QVector<CurvePoint>, entered);
    QFETCH(int, error);
    const PreparedCurve prepared = prepareCurve(entered);
    QCOMPARE(int(prepared.error), error);
    // The 50 belongs to the single duplicate row of the data; another such row with a different
    // duty would need a column for it.
    if (error == int(PreparedCurve::Error::DuplicateDuty))
        QCOMPARE(prepared.duplicateDuty, 50);
    if (error != int(PreparedCurve::Error::None)) {
        QVERIFY(prepared.segments.isEmpty());
        return;
    }
    const CurveCheckResult check = checkAndSortCurve(entered);
    QCOMPARE(prepared.sorted, check.sorted);
    bool ok = false;
    const QVector<SplineCoefficients> expected = computeSpline(check.sorted, &ok);
    QVERIFY(ok);
    // One record per point, not per interval: 27 points give 27 records.
    QCOMPARE(prepared.segments.size(), entered.size());
    for (int i = 0; i < expected.size(); ++i) {
        const SplineCoefficients &a = prepared.segments.at(i);
        const SplineCoefficients &b = expected.at(i);
        // Plain equality is stricter than QCOMPARE, which lets floating-point values differ
        // slightly. Both ways must arrive at the very same numbers.
        QVERIFY(a.c0 == b.c0 && a.c1 == b.c1 && a.c2 == b.c2 && a.c3 == b.c3);
    }
}

QTEST_GUILESS_MAIN(TestCurveValidation)
#include "tst_curvevalidation.moc"
