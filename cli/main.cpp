#include "appidentity.h"
#include "cliapplication.h"
#include "filenamecodec.h"
#include "vorlan2resources.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Before the arguments are read: file names in them keep every byte.
    FileNameCodec::installIfUtf8();
    setCoreApplicationIdentity();
    initVorlan2Resources();
    return CliApplication().run(QCoreApplication::arguments());
}
