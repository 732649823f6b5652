#pragma once

#include "updatetypes.h"
#include "workerpauses.h"

// The updater's waits for a device lab that answers at once: as many search
// attempts as the updater makes, close together, a short settle after a
// restart request and the worker's short pauses. The updater's own values
// are pinned by tst_updaterwindow's productTiming.
inline UpdateTiming shortUpdateTiming()
{
    UpdateTiming timing;
    timing.searchIntervalMs = 50;
    timing.rebootSettleMs = 200;
    timing.workerPauses = shortWorkerPauses();
    return timing;
}
