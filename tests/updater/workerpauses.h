#pragma once

#include "zarada_worker.h"

#include <memory>

// The protocols' pauses before each status poll, for a device lab that
// answers at once: the worker still waits at every step, in order, only not
// for as long; and a scan that ends after the slots of the addresses in use.
// The pause after a restart request stays: the request must be on the wire
// before the port closes. Tests that count the polls of a wait keep the
// defaults.
inline zarada_worker::Pauses shortWorkerPauses()
{
    zarada_worker::Pauses pauses;
    pauses.erasePollMs = 5;
    pauses.addressPollMs = 2;
    pauses.programPollMs = 2;
    pauses.eraseSettleMs = 5;
    // A scan listens past the highest address the tests' buses use (9).
    pauses.scanSlots = 16;
    return pauses;
}

// A new worker of the given kind that pauses as briefly as the lab allows.
template <typename Worker> std::unique_ptr<Worker> makeBrieflyPausingWorker()
{
    auto worker = std::make_unique<Worker>();
    worker->setPauses(shortWorkerPauses());
    return worker;
}
