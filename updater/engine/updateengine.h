#pragma once

#include "dfustatus.h"
#include "updatetypes.h"
#include "zarada_worker.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QLockFile;
class UpdateHistory;
struct UpdateRecord;
class zarada_runner;

// One firmware update from "find the bootloader" to "firmware started", for
// USB and RS-485, on the runner and its worker thread: the search with its
// attempts and pauses, the command sequence, the checks before the erase, the
// launch, and typed reports of each step. Front ends choose the target and the
// package, answer the engine's questions and show what it reports.
//
// Two ways to drive it:
// - step by step, as the updater window does: search(), then checkPackage()
//   and, once the user agrees, flash(); launch and restart on request;
// - in one go, as the command-line tool does: run(file, launch), which ends
//   with exactly one updateFinished().
// Either way every update attempt (from the package check on) ends with one
// updateFinished().
class UpdateEngine : public QObject
{
    Q_OBJECT

public:
    explicit UpdateEngine(const UpdateTarget &target, const UpdateTiming &timing = UpdateTiming(),
                          QObject *parent = nullptr);
    ~UpdateEngine() override;

    const UpdateTarget &target() const { return m_target; }
    // The runner is the engine's: its signals are the raw protocol record.
    zarada_runner *runner() const { return m_runner; }
    bool isConnected() const;
    bool isBusy() const;

    // What the bootloader said about itself, and the package of the update.
    QString deviceName() const { return m_deviceName; }
    QString description() const { return m_description; }
    DFUStatus status() const { return m_status; }
    bool hasStatus() const { return m_hasStatus; }
    QString packageFile() const { return m_file; }
    // The package's name in messages and in the history: the file name of
    // the path being read, unless a front end names it otherwise (it reads
    // a file whose name Qt cannot open through a descriptor's path, which
    // would mean nothing to the user).
    QString packageName() const;
    void setPackageName(const QString &name) { m_packageName = name; }
    QString packageText() const { return m_packageText; }
    // The checked package's board and image size, from its header (0 when
    // the file is no readable package); front ends name them in a refusal.
    quint32 packageBoard() const { return m_packageBoard; }
    qint64 packageImageSize() const { return m_packageImageSize; }
    // Milliseconds since the update attempt began (its package check).
    qint64 elapsedMs() const;

    // Where every update attempt is recorded; none when null. Not owned:
    // several engines may share one history.
    void setHistory(UpdateHistory *history) { m_history = history; }

public slots:
    // Looks for the bootloader: up to searchAttempts Setup commands,
    // searchIntervalMs apart (the first one too), then Status and Info.
    void search();
    // Ends a search at its next attempt; answers searchAttempt and
    // searchAttemptFailed.
    void cancelSearch();
    // Checks the package against the connected bootloader:
    // packageAccepted or packageRefused.
    void checkPackage(const QString &file);
    // The accepted package's erase and write: flashEnded.
    void flash();
    // The accepted package is not wanted after all: a cancelled attempt.
    void decline();
    void reboot(RebootKind kind);
    void eraseConfigStorage();
    // Search, check, write and (when launch) start the new firmware, with no
    // question asked: ends with updateFinished.
    void run(const QString &file, bool launch);
    // Stops at the next safe step: before the erase nothing happens at all;
    // during the flash the worker stops between blocks, leaving an image
    // without its first block (written last), which the device never starts.
    void stop();
    // Ends the worker thread; the last call an engine takes.
    void shutdown();

signals:
    void phaseChanged(UpdatePhase phase);
    // The worker's progress: a percentage while writing, -1 for each step
    // of a wait without a measure (an erase).
    void progress(int percent);
    // The worker's reports, typed.
    void error(zarada_worker::Errors code, const QString &text);
    void notice(const QString &text); // phase announcements and notices
    void deviceFound(const QString &name);
    void descriptionRead(const QString &text);
    void packageOpened(const QString &text);

    // Search: before each attempt (attempt counts from 1) and after each
    // failed one; a slot may call cancelSearch().
    void searchAttempt(int attempt);
    void searchAttemptFailed(int attempts);
    void searchFailed();
    // The bootloader answered its status: it can take commands now.
    void connected(const DFUStatus &status);
    // Its description was asked for (answered or not): the search is over.
    void ready();

    void packageAccepted(const QString &text);
    void packageRefused();
    void flashEnded(const UpdateOutcome &outcome);
    void configStorageErased(bool ok);
    void rebootRequested(RebootKind kind);
    void rebootFailed(RebootKind kind);
    // rebootSettleMs after a successful restart request.
    void rebootSettled(RebootKind kind);

    // One per update attempt.
    void updateFinished(const UpdateOutcome &outcome);
    // The history could not take a record: said once per history.
    void historyUnwritable(const QString &message);

private:
    void onResult(int command, bool success);
    void onInfo(int type, const QVariant &data);
    void onError(int code, const QVariant &data);
    void onProgress(int percent);
    void attempt();
    void searchEnded();
    // In a run(), a stop asked for ends the attempt here; true when it did.
    bool stoppedHere();
    void setupEnded(bool success);
    void statusEnded(bool success);
    void infoEnded(bool success);
    void checkEnded(bool success);
    void readPackageFacts(const QString &file);
    // An image larger than the space the bootloader reported is refused with
    // the check, before anyone is asked to erase for it.
    bool refusedForSpace();
    void flashCommandEnded(bool success);
    void rebootEnded(bool success);
    void beginAttempt(const QString &file);
    void finish(UpdateOutcome::Kind kind);
    void setPhase(UpdatePhase phase);
    UpdateOutcome outcome(UpdateOutcome::Kind kind) const;
    QString failureSentence() const;
    UpdateRecord record(const UpdateOutcome &outcome) const;
    void recordAttempt(const UpdateOutcome &outcome);
    // Takes the device for this process until the attempt ends: another
    // process (or engine) that holds it makes the attempt refused, with who
    // holds it said. True when the device is ours.
    bool lockDevice();
    QString deviceKey() const;

    UpdateTarget m_target;
    UpdateTiming m_timing;
    zarada_runner *m_runner = nullptr;
    QTimer m_attemptTimer;

    int m_attempts = 0;
    bool m_searchCancelled = false;
    bool m_searching = false;

    QString m_deviceName;
    QString m_description;
    DFUStatus m_status;
    bool m_hasStatus = false;

    // The update attempt under way.
    bool m_attemptOpen = false;
    bool m_auto = false;
    bool m_launch = false;
    bool m_stopRequested = false;
    QString m_file;
    QString m_packageName;
    QString m_packageText;
    quint32 m_packageBoard = 0;
    qint64 m_packageImageSize = 0;
    bool m_packageRefused = false; // an ERR_DFU came
    bool m_eraseBegan = false;
    bool m_writeBegan = false;
    bool m_written = false;
    bool m_flashing = false;
    QStringList m_messages;
    // The worker's last IFailure: the step and what happened there; and
    // the one the last search's connection attempt ended with.
    QString m_failureStep;
    QString m_failureCause;
    QString m_setupFailure;
    // What ended the attempt when the engine itself said it.
    QString m_what;
    QElapsedTimer m_clock;
    QDateTime m_started;
    UpdateHistory *m_history = nullptr;
    std::unique_ptr<QLockFile> m_deviceLock;
    RebootKind m_rebootKind = RebootKind::LaunchFirmware;
    UpdatePhase m_phase = UpdatePhase::Idle;
};
