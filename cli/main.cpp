#include "appidentity.h"
#include "cliapplication.h"
#include "vorlan2resources.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setCoreApplicationIdentity();
    initVorlan2Resources();
    return CliApplication().run(QCoreApplication::arguments());
}
