/*
 * Gathers what a worker or a runner reports, so that tests can compare it afterwards. Either
 * constructor connects four signals to the same slots, a worker's finished and a runner's result
 * both counting as an end; clear() then separates one phase of a test from the next.
 */
#include "workerrecorder.h"

#include "zarada_runner.h"
#include "zarada_worker.h"

WorkerRecorder::WorkerRecorder(zarada_worker *worker)
{
    connect(worker, &zarada_worker::finished, this, &WorkerRecorder::onEnd);
    connect(worker, &zarada_worker::error, this, &WorkerRecorder::onError);
    connect(worker, &zarada_worker::info, this, &WorkerRecorder::onInfo);
    connect(worker, &zarada_worker::progress, this, &WorkerRecorder::onProgress);
}

WorkerRecorder::WorkerRecorder(zarada_runner *runner)
{
    connect(runner, &zarada_runner::result, this, &WorkerRecorder::onEnd);
    connect(runner, &zarada_runner::error, this, &WorkerRecorder::onError);
    connect(runner, &zarada_runner::info, this, &WorkerRecorder::onInfo);
    connect(runner, &zarada_runner::progress, this, &WorkerRecorder::onProgress);
}

void WorkerRecorder::clear()
{
    ends.clear();
    errors.clear();
    infos.clear();
    progress.clear();
}

QStringList WorkerRecorder::errorTexts() const
{
    QStringList texts;
    // An error 3 with the text Busy becomes "3:Busy", in order of arrival.
    for (const auto &e : errors)
        texts << QStringLiteral("%1:%2").arg(e.first).arg(e.second);
    return texts;
}

QStringList WorkerRecorder::infoTexts(int type) const
{
    QStringList texts;
    for (const auto &i : infos) {
        if (i.first == type)
            texts << i.second.toString();
    }
    return texts;
}
