#pragma once

#include <QAbstractItemModel>
#include <QAction>
#include <QMainWindow>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVector>

#include "curvetypes.h"

// Reaches the main window's widgets the way a user sees them: by the object
// names of its form.
namespace MainWindowView {

template <typename T> T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

inline QAction *action(QWidget *window, const char *name)
{
    return child<QAction>(window, name);
}

inline int page(QWidget *window)
{
    return child<QStackedWidget>(window, "stackedWidget")->currentIndex();
}

inline QString statusText(QMainWindow *window)
{
    return window->statusBar()->currentMessage();
}

inline QAbstractItemModel *table(QWidget *window)
{
    return child<QTableView>(window, "curveTable")->model();
}

inline QVector<CurvePoint> tablePoints(QWidget *window)
{
    QAbstractItemModel *m = table(window);
    QVector<CurvePoint> points;
    for (int row = 0; row < m->rowCount(); ++row)
        points.append({m->index(row, 0).data().toInt(), m->index(row, 1).data().toInt()});
    return points;
}

// Enters the points through the table's edit role, as the cell editor does.
// The table is emptied first without the question Clear asks.
inline void enterPoints(QWidget *window, const QVector<CurvePoint> &points)
{
    QAbstractItemModel *m = table(window);
    m->removeRows(0, m->rowCount());
    for (const CurvePoint &p : points) {
        child<QToolButton>(window, "tableAddTool")->click();
        const int row = m->rowCount() - 1;
        m->setData(m->index(row, 0), p.duty, Qt::EditRole);
        m->setData(m->index(row, 1), p.speed, Qt::EditRole);
    }
}

} // namespace MainWindowView

inline char *toString(const CurvePoint &p)
{
    return qstrdup(
        QByteArray("(" + QByteArray::number(p.duty) + "%, " + QByteArray::number(p.speed) + " rpm)")
            .constData());
}
