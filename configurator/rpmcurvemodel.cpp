/*
 * Holds the curve points in entry order as a flat two-column table for Qt views. Edits come in
 * through setData, setPoint, insertRows and removeRows; each checks its input before it touches
 * m_points, tells the views, and ends in changed(), which moves the revision and sets the modified
 * flag. A refused call returns false and leaves points, flag and revision alone.
 */
#include "rpmcurvemodel.h"

#include "qmaterialicon.h"

namespace {
bool dutyInRange(int duty)
{
    return duty >= 0 && duty <= CurvePoint::kMaxDuty;
}

bool speedInRange(int speed)
{
    return speed >= 0 && speed <= CurvePoint::kMaxSpeed;
}
} // namespace

RPMCurveModel::RPMCurveModel(QObject *parent) : QAbstractTableModel(parent) {}

int RPMCurveModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_points.size();
}

int RPMCurveModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RPMCurveModel::data(const QModelIndex &index, int role) const
{
    if (!isOwnCell(index))
        return QVariant();
    const CurvePoint &p = m_points.at(index.row());
    const bool speedColumn = index.column() == 1;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return speedColumn ? p.speed : p.duty;
    case Qt::DecorationRole:
        // The colour marks a value outside its column's range; a cell in range gets no decoration.
        if (speedColumn ? speedInRange(p.speed) : dutyInRange(p.duty))
            return QVariant();
        return QMaterialIcon::instance()->color(QMaterialIcon::Error);
    case Qt::StatusTipRole:
        // Both columns give the tip of the whole row: duty 40 and speed 1200 read "40% ->
        // 1200rpm".
        return tr("%1% -> %2rpm").arg(QString::number(p.duty), QString::number(p.speed));
    default:
        return QVariant();
    }
}

bool RPMCurveModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isOwnCell(index))
        return false;
    bool ok = false;
    const int v = value.toInt(&ok);
    if (!ok)
        return false;
    CurvePoint &p = m_points[index.row()];
    const bool speedColumn = index.column() == 1;
    if (!(speedColumn ? speedInRange(v) : dutyInRange(v))) {
        // Only a number out of range is signalled; input that is no integer was refused above in
        // silence.
        emit valueOutOfRange(index.column(), v);
        return false;
    }
    std::int32_t &cell = speedColumn ? p.speed : p.duty;
    // Storing the same number is no change, so revision and modified flag stay put; setPoint, in
    // contrast, counts each accepted call.
    if (v == cell)
        return false;
    cell = v;
    emit dataChanged(index, index, {Qt::EditRole});
    changed();
    return true;
}

QVariant RPMCurveModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return tr("Duty, %");
    case 1:
        return tr("Speed, rpm");
    default:
        return QVariant();
    }
}

bool RPMCurveModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // The table is flat, and the rows announced to the views must be the rows
    // that appear; inserting at the given row keeps both in step even for a
    // caller that does not append.
    if (parent.isValid() || count < 1 || row < 0 || row > m_points.size())
        return false;
    // The last row is inclusive: 2 rows inserted at row 3 are announced as 3 to 4.
    beginInsertRows(parent, row, row + count - 1);
    m_points.insert(row, count, CurvePoint());
    endInsertRows();
    changed();
    return true;
}

bool RPMCurveModel::insertColumns(int, int, const QModelIndex &)
{
    return false;
}

bool RPMCurveModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // With 5 points, row 3 and count 2 end at 5 and pass; count 3 would reach 6 and is refused.
    if (parent.isValid() || count < 1 || row < 0 || row + count > m_points.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_points.remove(row, count);
    endRemoveRows();
    changed();
    return true;
}

bool RPMCurveModel::removeColumns(int, int, const QModelIndex &)
{
    return false;
}

Qt::ItemFlags RPMCurveModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool RPMCurveModel::setPoint(int row, const CurvePoint &point)
{
    if (row < 0 || row >= m_points.size())
        return false;
    if (!point.isInRange())
        return false;
    m_points[row] = point;
    emit dataChanged(index(row, 0), index(row, 1), {Qt::DisplayRole});
    changed();
    return true;
}

void RPMCurveModel::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void RPMCurveModel::changed()
{
    // The revision moves even when the flag is already set, and clearing the flag does not turn it
    // back.
    ++m_revision;
    setModified(true);
}

bool RPMCurveModel::isOwnCell(const QModelIndex &index) const
{
    // data and setData use the row to index m_points directly, so a foreign index or a row past
    // the end must stop here.
    return index.isValid() && index.model() == this && index.row() < m_points.size() &&
           index.column() < 2;
}
