#pragma once

#include "curvetypes.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

class FanLink;
class QTableView;
class RPMCurveModel;

// The curve's way between the device and the window's table: the table
// filled record by record during a read, the progress and the result of a
// read, a write or a factory reset as status texts, and a reset's result
// kept in view during the read that follows it. Questions to the user stay
// with the window; this runs what was decided.
class CurveTransfers : public QObject
{
    Q_OBJECT

public:
    CurveTransfers(FanLink *link, RPMCurveModel *model, QTableView *table, QObject *parent);

    // A read that broke off left part of the device's curve in the table; it
    // must not be written back as if it were all of it until a read completes.
    bool isPartial() const { return m_partial; }
    void read();
    // The link sends the records from its own copy of the curve; false when
    // the link did not take the write.
    bool write(const QVector<CurvePoint> &sorted, const QVector<SplineCoefficients> &segments,
               int flags);
    void factoryReset();
    // A factory reset's result is no longer the news: the texts that follow
    // speak for themselves.
    void forgetReset();

signals:
    // A result: it replaces any progress text still held.
    void message(const QString &text);
    void progress(const QString &text);
    void messageCleared();
    void warning(const QString &title, const QString &text);
    // What may be started (read, write, presets) has changed.
    void controlsChanged();
    // The device confirmed the reset; its curve is to be read again.
    void resetConfirmed();

private:
    QString transferText(const QString &text) const;
    void onReadStarted();
    void onRecordRead(int received, const CurvePoint &point);
    void onCurveRead();
    void onReadFailed();
    void onCurveWritten();
    void onFactoryResetFinished(bool confirmed);
    void deferTableRepaint();
    void repaintTableNow();

    FanLink *m_link;
    RPMCurveModel *m_model;
    QTableView *m_table;
    // A factory reset has just been confirmed; its message stays up during
    // the read that follows.
    bool m_afterReset = false;
    bool m_partial = false;
    // The table's revision when the write in progress started: a confirmed
    // write stores the table only if nobody has edited it since.
    quint64 m_writtenRevision = 0;
    // Rows arrive every couple of milliseconds during a read; repainting the
    // table for each would hold up the next reply. Repaints are held back for
    // a moment and then done at once.
    QTimer m_tableRepaint;
};
