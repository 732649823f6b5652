#include "fakeportal.h"

#include <QDBusConnection>
#include <QDBusMessage>

QDBusVariant FakePortal::Read(const QString &nameSpace, const QString &key)
{
    if (nameSpace != QLatin1String("org.freedesktop.appearance") ||
        key != QLatin1String("color-scheme")) {
        return QDBusVariant(QVariant());
    }
    // The portal's Read wraps the value in a second variant.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
}
