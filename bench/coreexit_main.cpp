#include <QCoreApplication>

// The least a Qt Core program costs to start and end: bench_cli_cycle times it
// beside the tool's own start, so that a process start is shown apart.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    return 0;
}
