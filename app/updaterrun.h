#pragma once

#include "runmode.h"

// The firmware updater's run.
RunMode runUpdater(int &argc, char **argv);
