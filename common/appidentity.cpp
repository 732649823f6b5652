/*
 * Copies the identity constants onto QCoreApplication, where a QSettings built without arguments
 * finds the names that locate its store.
 */
#include "appidentity.h"

#include <QCoreApplication>
#include <QString>

void setCoreApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(kOrganisationName));
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kApplicationVersion));
}
