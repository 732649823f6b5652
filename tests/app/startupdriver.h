#pragma once

#include <QObject>
#include <QStringList>

class QTimer;

// Runs inside a child process that performs real configurator runs. It
// answers the message boxes in the order given, reports what each box and the
// main window showed on standard output ("key=value" lines), and closes the
// window, as a user at the desk would.
class StartupDriver : public QObject
{
    Q_OBJECT

public:
    explicit StartupDriver(const QStringList &answers, QObject *parent = nullptr);

private:
    void step();
    void report(const QString &key, const QString &value);

    QStringList answers;
    QTimer *timer;
};
