/*
 * Gives DfuPack the process's arguments and its two standard streams, and returns its status as
 * the exit code.
 */
#include "dfupack.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorlan2-dfupack"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return DfuPack(out, err).run(QCoreApplication::arguments());
}
