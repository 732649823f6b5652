#pragma once

#include "runmode.h"

// One configurator run: its own application object, translations and main
// window; returns the mode to run next.
RunMode runConfigurator(int &argc, char **argv);
