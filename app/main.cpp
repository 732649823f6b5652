/*
 * Alternates configurator and updater runs until one returns another mode; RM_Exit gives exit code
 * 0, others 1.
 */
#include "appshell.h"
#include "configuratorrun.h"
#include "updaterrun.h"

int main(int argc, char **argv)
{
    skipOpenGlOnX11();
    RunMode mode = RM_Config;
    while (mode == RM_Config || mode == RM_Updater)
        mode = (mode == RM_Config) ? runConfigurator(argc, argv) : runUpdater(argc, argv);
    return mode == RM_Exit ? 0 : 1;
}
