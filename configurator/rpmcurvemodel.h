#pragma once

#include "curvetypes.h"

#include <QAbstractTableModel>
#include <QVector>

// The curve points as the user entered them, in entry order; column 0 is the
// duty in percent, column 1 the speed in rpm. The table never sorts: sorting
// and the checks of the curve as a whole belong to the curve validation.
class RPMCurveModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RPMCurveModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool insertColumns(int column, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces the point of an existing row; refuses a row that does not exist
    // and values out of range, leaving the row as it was.
    bool setPoint(int row, const CurvePoint &point);
    const QVector<CurvePoint> &points() const { return m_points; }

private:
    bool isOwnCell(const QModelIndex &index) const;

    QVector<CurvePoint> m_points;
};
