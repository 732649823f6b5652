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

    // Whether the points hold changes that are neither on the device nor in a
    // preset. Every change sets it; the window clears it when the points are
    // known to be stored somewhere.
    bool isModified() const { return m_modified; }
    void setModified(bool modified);
    // Counts every change, so that a store that took a while (a write to the
    // device) can tell whether the points it stored are still the table's.
    quint64 revision() const { return m_revision; }

signals:
    void modifiedChanged(bool modified);
    // An edit refused because the value lies outside the column's range.
    void valueOutOfRange(int column, int value);

private:
    void changed();

    bool isOwnCell(const QModelIndex &index) const;

    QVector<CurvePoint> m_points;
    bool m_modified = false;
    quint64 m_revision = 0;
};
