#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QVariant>

class zarada_runner;
class zarada_worker;

// Everything a worker (or the runner relaying it) said, in order.
class WorkerRecorder : public QObject
{
    Q_OBJECT

public:
    explicit WorkerRecorder(zarada_worker *worker);
    explicit WorkerRecorder(zarada_runner *runner);

    void clear();

    // finished() of a worker, result() of a runner.
    QList<QPair<int, bool>> ends;
    QList<QPair<int, QString>> errors;
    QList<QPair<int, QVariant>> infos;
    QList<int> progress;

    // "code:text" for each error, for readable comparisons.
    QStringList errorTexts() const;
    QStringList infoTexts(int type) const;

private:
    void onEnd(int cmd, bool ok) { ends.append({cmd, ok}); }
    void onError(int code, const QVariant &param) { errors.append({code, param.toString()}); }
    void onInfo(int type, const QVariant &param) { infos.append({type, param}); }
    void onProgress(int value) { progress.append(value); }
};
