#pragma once

#include <QDBusVariant>
#include <QObject>

// The desktop's settings portal, as much of it as the appearance query uses.
// It runs on a private session bus that the test starts, standing in for the
// desktop environment outside the program.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakePortal(uint colorScheme, QObject *parent = nullptr)
        : QObject(parent), colorScheme(colorScheme)
    {
    }

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key);

private:
    uint colorScheme;
};
