#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// After the updater has started new firmware: looks for the fan's port until
// it is back (by its serial number, else by name) and has it opened, and
// tells the change of version once the fan has identified itself. A fan that
// is not back in time is said so, with what to do.
class FanReturnWatch : public QObject
{
    Q_OBJECT

public:
    // The fan as it was when it was sent to its bootloader.
    struct Origin
    {
        QString port;
        QString serialNumber; // USB serial number; empty when not known
        QString firmware;     // version text, e.g. "3.2Z"; empty when not known
    };
    // Opens the link to the port; false, with the system's words in error,
    // when it does not open.
    using Opener = std::function<bool(const QString &port, QString *error)>;

    FanReturnWatch(Opener open, QObject *parent);

    void start(const Origin &before, int timeoutMs);
    bool isWaiting() const { return m_waiting; }
    // The user's own choice of a port ends the wait.
    void cancel();
    // The link was lost: a fan just back from its bootloader may still be
    // starting, so it is looked for again, without a word, until the wait
    // ends. False when no wait is on (any more).
    bool lookAgain();
    // The fan has identified itself: the wait ends with the change of
    // version in the message.
    void identified(const QString &versionText);

signals:
    void message(const QString &text);
    void failed(const QString &title, const QString &text);

private:
    void look();
    QString returnedPort() const;

    Opener m_open;
    Origin m_origin;
    bool m_waiting = false;
    int m_timeoutMs = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
