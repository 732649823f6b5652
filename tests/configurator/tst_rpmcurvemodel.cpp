/*
 * Drives a table model of duty and speed points through its public calls and checks the stored
 * values together with the signals it emits. Each test starts with an empty model from init(),
 * which cleanup() destroys again; for table-driven tests this happens once per data row. Most
 * tests fill the model with insertRows() and setPoint(), attach a signal spy, make one change or
 * refused change, and compare. Because the spies come after the filling, their counts cover just
 * the step under test. Refused calls must leave both the points and the signal counts alone.
 */
#include "rpmcurvemodel.h"
#include "curvepoints.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

class TestRPMCurveModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test reserves the names init and cleanup and runs them around each test function and each
    // of its data rows. A slot ending in _data supplies the rows for the slot of the same name, so
    // the two have to be renamed together.
    void init();
    void cleanup();

    void emptyModelShape();
    void addRowsAndFill();
    void editCell_data();
    void editCell();
    void unchangedValueEmitsNothing();
    void otherRolesRefused();
    void setPointChecks_data();
    void setPointChecks();
    void cellRolesAndStatusTip();
    void headers();
    void removeRowsAndClear();
    void refusesImpossibleRanges();
    void insertInFrontKeepsViewsInStep();
    void duplicateDutiesAccepted();
    void modifiedByEveryChange_data();
    void modifiedByEveryChange();

private:
    // Created without a parent, so cleanup() has to delete it. Nothing a test stores here reaches
    // the next one.
    RPMCurveModel *model = nullptr;
    // A child of the model, so it is destroyed along with it and needs no delete of its own.
    QAbstractItemModelTester *tester = nullptr;
};

void TestRPMCurveModel::init()
{
    model = new RPMCurveModel;
    // Fatal mode: any breach of the item-model contract fails the test at once.
    tester = new QAbstractItemModelTester(
        model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
}

void TestRPMCurveModel::cleanup()
{
    // Takes the tester with it, which is why that pointer is cleared below without a delete.
    delete model;
    model = nullptr;
    tester = nullptr;
}

void TestRPMCurveModel::emptyModelShape()
{
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->columnCount(), 2);
    QVERIFY(model->points().isEmpty());
    // The invalid index stands for the root, which is neither selectable nor editable and has no
    // data.
    QCOMPARE(model->flags(QModelIndex()), Qt::NoItemFlags);
    QVERIFY(!model->data(QModelIndex(), Qt::DisplayRole).isValid());
}

void TestRPMCurveModel::addRowsAndFill()
{
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QVERIFY(model->insertRows(model->rowCount(), 1));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model->rowCount(), 1);
    // A new row starts as the point 0/0, which is within both limits.
    QCOMPARE(model->data(model->index(0, 0)).toInt(), 0);
    QCOMPARE(model->data(model->index(0, 1)).toInt(), 0);

    QVERIFY(model->insertRows(model->rowCount(), 3));
    QCOMPARE(inserted.count(), 2);
    // rowsInserted carries parent, first row and last row. Appending three rows to a model of one
    // announces rows 1 to 3.
    QCOMPARE(inserted.at(1).at(1).toInt(), 1);
    QCOMPARE(inserted.at(1).at(2).toInt(), 3);
    QVERIFY(model->setPoint(3, CurvePoint{100, 100000}));
    QCOMPARE(model->points(), pts({{0, 0}, {0, 0}, {0, 0}, {100, 100000}}));

    const QModelIndex cell = model->index(1, 1);
    QCOMPARE(model->flags(cell), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    // Flat: a cell has no children.
    QCOMPARE(model->rowCount(cell), 0);
    QCOMPARE(model->columnCount(cell), 0);
    // The two columns are fixed; only rows can be added or removed.
    QVERIFY(!model->insertColumns(0, 1));
    QVERIFY(!model->removeColumns(0, 1));
    QCOMPARE(model->columnCount(), 2);
}

// Each row edits one cell of the point 40/2500 that editCell() prepares, so a refused duty leaves
// 40 and a refused speed leaves 2500. There are two kinds of refusal: a number beyond the limits
// is also reported through valueOutOfRange, whereas text that is no number, or the value already
// stored, is turned down silently.
void TestRPMCurveModel::editCell_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("outOfRange"); // reported as such, for the window to say why

    QTest::newRow("duty 0") << 0 << QVariant(0) << true << 0 << false;
    QTest::newRow("duty 100") << 0 << QVariant(100) << true << 100 << false;
    QTest::newRow("duty 101") << 0 << QVariant(101) << false << 40 << true;
    QTest::newRow("duty -1") << 0 << QVariant(-1) << false << 40 << true;
    // Text is accepted if it converts to a number, so "75" is stored as 75.
    QTest::newRow("duty as text") << 0 << QVariant(QStringLiteral("75")) << true << 75 << false;
    QTest::newRow("duty not a number")
        << 0 << QVariant(QStringLiteral("abc")) << false << 40 << false;
    QTest::newRow("duty empty text") << 0 << QVariant(QString()) << false << 40 << false;
    QTest::newRow("duty unchanged") << 0 << QVariant(40) << false << 40 << false;
    QTest::newRow("speed 0") << 1 << QVariant(0) << true << 0 << false;
    QTest::newRow("speed 100000") << 1 << QVariant(100000) << true << 100000 << false;
    QTest::newRow("speed 100001") << 1 << QVariant(100001) << false << 2500 << true;
    QTest::newRow("speed -5") << 1 << QVariant(-5) << false << 2500 << true;
    QTest::newRow("speed not a number")
        << 1 << QVariant(QStringLiteral("1e3x")) << false << 2500 << false;
}

void TestRPMCurveModel::editCell()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(int, stored);
    QFETCH(bool, outOfRange);

    // Row 0 stays at 0/0 as the neighbour that an edit of row 1 must not touch.
    QVERIFY(model->insertRows(0, 2));
    QVERIFY(model->setPoint(1, CurvePoint{40, 2500}));
    // Filling the model has already marked it modified. With the flag cleared here, isModified()
    // below tells about the edit alone.
    model->setModified(false);
    // Only compared for a difference later on, so the test does not depend on how far one change
    // moves the revision.
    const quint64 revision = model->revision();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy refused(model, &RPMCurveModel::valueOutOfRange);

    const QModelIndex cell = model->index(1, column);
    QCOMPARE(model->setData(cell, value, Qt::EditRole), accepted);
    QCOMPARE(model->data(cell, Qt::EditRole).toInt(), stored);
    QCOMPARE(model->data(cell, Qt::DisplayRole).toInt(), stored);
    // The other column and the other row are untouched.
    QCOMPARE(model->data(model->index(1, 1 - column)).toInt(), column == 0 ? 2500 : 40);
    QCOMPARE(model->points().at(0), CurvePoint());

    // One accepted edit means one signal, a raised flag and a new revision; a refused edit means
    // none of the three.
    QCOMPARE(changed.count(), accepted ? 1 : 0);
    QCOMPARE(model->isModified(), accepted);
    QCOMPARE(model->revision() != revision, accepted);
    QCOMPARE(refused.count(), outOfRange ? 1 : 0);
    // The signal names the column and the rejected number: "duty 101" gives {0, 101}. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    if (outOfRange)
        QCOMPARE(refused.at(0), (QVariantList{column, value.toInt()}));
    if (accepted) {
        // First and last cell of the changed range are the same, since setData() touches one
        // column. Compare setPointChecks(), where the range spans the whole row.
        QCOMPARE(changed.at(0).at(0).toModelIndex(), cell);
        QCOMPARE(changed.at(0).at(1).toModelIndex(), cell);
        QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{Qt::EditRole});
    }
}

void TestRPMCurveModel::unchangedValueEmitsNothing()
{
    QVERIFY(model->insertRows(0, 1));
    QVERIFY(model->setPoint(0, CurvePoint{30, 1200}));
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QVERIFY(!model->setData(model->index(0, 0), 30));
    // The text is converted before the comparison, so "1200" counts as equal to the stored 1200.
    // An unchanged value makes setData() return false, just as a refused one does.
    QVERIFY(!model->setData(model->index(0, 1), QStringLiteral("1200")));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(model->points(), pts({{30, 1200}}));
}

void TestRPMCurveModel::otherRolesRefused()
{
    QVERIFY(model->insertRows(0, 1));
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    // 50 is valid for both columns, so the role alone is the reason for the refusal.
    QVERIFY(!model->setData(model->index(0, 0), 50, Qt::DisplayRole));
    QVERIFY(!model->setData(model->index(0, 1), 50, Qt::UserRole));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(model->points(), pts({{0, 0}}));
}

// The model holds two rows here, so row 1 is the last valid one and row 2 is just past the end.
// Both limits are inclusive: 100 and 100000 pass, 101 and 100001 do not.
void TestRPMCurveModel::setPointChecks_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("duty");
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("in range") << 1 << 55 << 4321 << true;
    QTest::newRow("limits") << 0 << 100 << 100000 << true;
    QTest::newRow("zero") << 1 << 0 << 0 << true;
    QTest::newRow("duty 101") << 1 << 101 << 4321 << false;
    QTest::newRow("duty -1") << 1 << -1 << 4321 << false;
    QTest::newRow("speed 100001") << 1 << 55 << 100001 << false;
    QTest::newRow("speed negative") << 1 << 55 << -1 << false;
    QTest::newRow("row past end") << 2 << 55 << 4321 << false;
    QTest::newRow("negative row") << -1 << 55 << 4321 << false;
}

void TestRPMCurveModel::setPointChecks()
{
    QFETCH(int, row);
    QFETCH(int, duty);
    QFETCH(int, speed);
    QFETCH(bool, accepted);

    QVERIFY(model->insertRows(0, 2));
    QVERIFY(model->setPoint(0, CurvePoint{10, 1000}));
    QVERIFY(model->setPoint(1, CurvePoint{20, 2000}));
    // A copy of its own, which later changes to the model do not reach.
    const QVector<CurvePoint> before = model->points();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    QCOMPARE(model->setPoint(row, CurvePoint{duty, speed}), accepted);
    // A point is taken whole or not at all. With duty 55 and speed 100001 the valid duty must not
    // be stored either.
    if (!accepted) {
        QCOMPARE(model->points(), before);
        QCOMPARE(changed.count(), 0);
        return;
    }
    QCOMPARE(model->points().at(row), (CurvePoint{duty, speed}));
    // With two rows, 1 - row is the other one: 0 for row 1 and 1 for row 0.
    QCOMPARE(model->points().at(1 - row), before.at(1 - row));
    QCOMPARE(changed.count(), 1);
    // One signal covers both cells of the row, from column 0 to column 1, rather than one signal
    // per cell.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model->index(row, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model->index(row, 1));
    // setPoint() announces the display role, while an edit through setData() announces the edit
    // role.
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{Qt::DisplayRole});
}

void TestRPMCurveModel::cellRolesAndStatusTip()
{
    QVERIFY(model->insertRows(0, 1));
    QVERIFY(model->setPoint(0, CurvePoint{45, 12345}));
    // The tip describes the whole point, so both cells of a row give the same text.
    for (int column : {0, 1}) {
        const QModelIndex cell = model->index(0, column);
        QCOMPARE(model->data(cell, Qt::StatusTipRole).toString(),
                 QStringLiteral("45% -> 12345rpm"));
        // Values the model can hold are all in range: no warning swatch.
        QVERIFY(!model->data(cell, Qt::DecorationRole).isValid());
        QVERIFY(!model->data(cell, Qt::ToolTipRole).isValid());
        QVERIFY(!model->data(cell, Qt::UserRole).isValid());
    }
    // The value has to be an int and not text: Qt's standard item delegate chooses its editor by
    // the type of the data.
    QCOMPARE(model->data(model->index(0, 0)).userType(), int(QMetaType::Int));
    // No group separators in the status tip, even for large speeds.
    QVERIFY(model->setPoint(0, CurvePoint{100, 100000}));
    QCOMPARE(model->data(model->index(0, 1), Qt::StatusTipRole).toString(),
             QStringLiteral("100% -> 100000rpm"));
}

void TestRPMCurveModel::headers()
{
    QVERIFY(model->insertRows(0, 3));
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Duty, %"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Speed, rpm"));
    // Section 2 lies past the two columns.
    QVERIFY(!model->headerData(2, Qt::Horizontal).isValid());
    QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    // Three rows exist, so the empty row headers are not merely the answer for missing rows.
    for (int row = 0; row < 3; ++row)
        QVERIFY(!model->headerData(row, Qt::Vertical).isValid());
}

void TestRPMCurveModel::removeRowsAndClear()
{
    QVERIFY(model->insertRows(0, 4));
    // Row i gets the point i*10 / i*1000, so the result shows which row went: removing row 1 takes
    // out 10/1000 and closes the gap.
    for (int i = 0; i < 4; ++i)
        QVERIFY(model->setPoint(i, CurvePoint{i * 10, i * 1000}));

    QVERIFY(model->removeRows(1, 1));
    QCOMPARE(model->points(), pts({{0, 0}, {20, 2000}, {30, 3000}}));

    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    // Clearing the table is a single removal of all rows. Three are left at this point, so one
    // signal announces rows 0 to 2.
    QVERIFY(model->removeRows(0, model->rowCount()));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 2);
    QCOMPARE(model->rowCount(), 0);
}

// Ranges that do not exist would corrupt the list or the views' picture of
// it; they are refused without any change.
void TestRPMCurveModel::refusesImpossibleRanges()
{
    QVERIFY(model->insertRows(0, 2));
    // Spying on the signals sent before a change also catches a change that is announced and then
    // abandoned.
    QSignalSpy inserted(model, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsAboutToBeRemoved);

    // Starts at an existing row but would end past the table: 1 + 2 is 3, with two rows present.
    QVERIFY(!model->removeRows(1, 2));
    QVERIFY(!model->removeRows(-1, 1));
    QVERIFY(!model->removeRows(0, 0));
    QVERIFY(!model->removeRows(2, 1));
    QVERIFY(!model->insertRows(0, 0));
    // Row 2 would append; row 3 would leave a gap.
    QVERIFY(!model->insertRows(3, 1));
    QVERIFY(!model->insertRows(-1, 1));
    // A cell cannot be a parent in a flat table, even though row and count would be valid by
    // themselves.
    QVERIFY(!model->insertRows(0, 1, model->index(0, 0)));
    QVERIFY(!model->removeRows(0, 1, model->index(0, 0)));
    QVERIFY(!model->setData(QModelIndex(), 5));

    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(model->rowCount(), 2);
}

// Rows appear where they are announced, so a view stays consistent even for
// an insertion that is not at the end.
void TestRPMCurveModel::insertInFrontKeepsViewsInStep()
{
    QVERIFY(model->insertRows(0, 2));
    QVERIFY(model->setPoint(0, CurvePoint{10, 100}));
    QVERIFY(model->setPoint(1, CurvePoint{20, 200}));
    // A persistent index is moved along by the model's insert notifications. Inserting at row 1
    // must shift it to row 2, still pointing at the speed 200.
    QPersistentModelIndex second(model->index(1, 1));

    QVERIFY(model->insertRows(1, 1));
    QCOMPARE(model->points(), pts({{10, 100}, {0, 0}, {20, 200}}));
    QCOMPARE(second.row(), 2);
    QCOMPARE(second.data().toInt(), 200);
}

// The model keeps repeated duties as entered, which lets a table pass through such a state during
// editing. computeSpline() is where they are refused.
void TestRPMCurveModel::duplicateDutiesAccepted()
{
    QVERIFY(model->insertRows(0, 2));
    QVERIFY(model->setPoint(0, CurvePoint{50, 1000}));
    QVERIFY(model->setData(model->index(1, 0), 50));
    QCOMPARE(model->points(), pts({{50, 1000}, {50, 0}}));
}

namespace {
// Selects the call made in modifiedByEveryChange(). The test table carries it as an int, so the
// enum needs no registration as a meta type.
enum ModelChange
{
    Insert,
    RemoveOne,
    RemoveNone,
    SetPoint,
    SetPointOutOfRange,
    SetPointMissingRow
};
} // namespace

void TestRPMCurveModel::modifiedByEveryChange_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("modified");
    QTest::newRow("insert") << int(Insert) << true;
    QTest::newRow("remove a row") << int(RemoveOne) << true;
    QTest::newRow("remove beyond the end") << int(RemoveNone) << false;
    QTest::newRow("set a point") << int(SetPoint) << true;
    QTest::newRow("set a point out of range") << int(SetPointOutOfRange) << false;
    QTest::newRow("set a missing row") << int(SetPointMissingRow) << false;
}

void TestRPMCurveModel::modifiedByEveryChange()
{
    QFETCH(int, operation);
    QFETCH(bool, modified);

    QVERIFY(!model->isModified());
    QVERIFY(model->insertRows(0, 2));
    QVERIFY(model->isModified());
    // Cleared before the spy is attached, so this change of the flag is not counted below.
    model->setModified(false);
    QSignalSpy flag(model, &RPMCurveModel::modifiedChanged);
    switch (ModelChange(operation)) {
    case Insert:
        model->insertRows(model->rowCount(), 1);
        break;
    case RemoveOne:
        model->removeRows(1, 1);
        break;
    case RemoveNone:
        // Rows 1 and 2 are asked for but only row 1 exists, so nothing is removed, not even that
        // row.
        model->removeRows(1, 2);
        break;
    case SetPoint:
        model->setPoint(0, CurvePoint{10, 10});
        break;
    case SetPointOutOfRange:
        model->setPoint(0, CurvePoint{10, 100001});
        break;
    case SetPointMissingRow:
        model->setPoint(2, CurvePoint{10, 10});
        break;
    }
    QCOMPARE(model->isModified(), modified);
    // One announcement for a flag that went from false to true, and none where the call was
    // refused.
    QCOMPARE(flag.count(), modified ? 1 : 0);
    // Set again, the flag does not announce itself twice.
    model->setModified(modified);
    QCOMPARE(flag.count(), modified ? 1 : 0);
}

QTEST_MAIN(TestRPMCurveModel)
#include "tst_rpmcurvemodel.moc"
