#include "appidentity.h"
#include "cliapplication.h"
#include "filenamecodec.h"
#include "vorlan2resources.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setCoreApplicationIdentity();
    initVorlan2Resources();
    // File names in the arguments keep every byte.
    return CliApplication().run(FileNameCodec::arguments(argc, argv));
}
