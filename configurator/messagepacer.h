#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// Progress texts can come faster than anyone reads them (a curve record every
// couple of milliseconds), and QStatusBar paints each message the moment it
// is set, holding up the next reply. The pacer passes the first text of a
// quiet spell on at once and after that at most one per interval, always the
// latest; a final text shown directly cancels the one held, so a late
// progress text never covers a result.
class MessagePacer : public QObject
{
    Q_OBJECT

public:
    explicit MessagePacer(int intervalMs, QObject *parent = nullptr);

    void post(const QString &text);
    // Drops a held text; the next one posted is passed on at once.
    void cancel();
    bool isHolding() const { return m_holding; }

signals:
    void show(const QString &text);

private:
    void release();

    QTimer m_timer;
    QString m_held;
    bool m_holding = false;
};
