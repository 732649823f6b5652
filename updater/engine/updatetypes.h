#pragma once

#include "zarada_runner.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <QVariantMap>

// The values an update is made of and reports in, shared by the update engine
// and its front ends (the updater window, the command-line tool).

// Where a firmware update happens: the bootloader's transport and how to
// find it there.
struct UpdateTarget
{
    zarada_runner::Mode mode = zarada_runner::USB;
    // USB: the accepted bootloader product strings, and the one HID device
    // name to hold the update to (empty: the first bootloader found).
    QStringList products;
    QString device;
    // Serial line: the port, the bit rate the reply limits follow, the device
    // address (negative: scan the bus) and the line parameters as given
    // (empty: the stored "RS485" settings).
    QString port;
    quint32 baud = 115200;
    int address = -1;
    QVariantHash line;
    // The firmware the device ran before, where the front end knows it;
    // kept in the update history.
    QString firmwareBefore;

    // The worker's Setup parameters.
    QVariantMap setupParams() const;
};

// The engine's waits that are not protocol steps. The defaults are the
// updater's; tests make them short.
struct UpdateTiming
{
    int searchAttempts = 10;
    int searchIntervalMs = 500;
    // After a restart request, the device's own time to leave the bus.
    int rebootSettleMs = 2000;
    // How long the worker waits for an erase or one block's programming
    // before it gives up on a stuck bootloader.
    zarada_worker::WaitLimits workerLimits;
    // The protocols' pauses before the worker's status polls.
    zarada_worker::Pauses workerPauses;

    // A test hook for the programs the test suite starts as processes (the
    // windows, vorlan2-cli), whose device lab answers at once: a whole number
    // of milliseconds, 0 to 1000, in VORLAN2_TEST_PAUSE_MS caps the pause
    // between search attempts, the settle after a restart request and the
    // worker's pauses before its polls (not the one that lets a restart
    // request reach the wire). Unset or anything else: the values as given.
    static constexpr char kTestPauseVariable[] = "VORLAN2_TEST_PAUSE_MS";
    static constexpr int kTestPauseMaxMs = 1000;
    UpdateTiming withTestPauses() const;
};

enum class UpdatePhase
{
    Idle,
    Searching,
    Checking,
    Erasing,
    Writing, // with a percentage
    Launching,
    Done,
};

// The two restarts a bootloader is asked for.
enum class RebootKind
{
    RestartBootloader = 4,
    LaunchFirmware = 5,
};

// How one update attempt ended, and what it left on the device.
struct UpdateOutcome
{
    Q_DECLARE_TR_FUNCTIONS(UpdateOutcome)

public:
    enum class Kind
    {
        Done,      // written (and started, when asked to)
        NotFound,  // no bootloader answered; nothing touched
        Refused,   // the package does not fit this device; nothing erased
        Failed,    // stopped by an error; the device stays in its bootloader
        Cancelled, // stopped on request (or the offer declined)
    };
    enum class DeviceState
    {
        Untouched,     // the old firmware is still there
        Erased,        // erased, nothing written yet
        PartlyWritten, // an image without its first block, never started
        Written,       // the whole image
    };

    Kind kind = Kind::Failed;
    DeviceState state = DeviceState::Untouched;
    // The worker's messages, in order (a fallback it survived left out).
    QStringList messages;
    // What ended it, in one sentence that names the step where it matters
    // ("erasing: the bootloader reported error 3 (invalid address)"); empty
    // when it was done, or nobody said why.
    QString what;

    bool ok() const { return kind == Kind::Done; }
    // what, or else the messages joined.
    QString message() const;
    // What the device holds after an update that did not end done, and what
    // to do about it, in one sentence.
    static QString stateText(DeviceState state);

    // Plain names for logs and JSON: "done", "notfound", "refused", "failed",
    // "cancelled"; "untouched", "erased", "partly-written", "written".
    static QString kindName(Kind kind);
    static QString stateName(DeviceState state);
};

Q_DECLARE_METATYPE(UpdatePhase)
Q_DECLARE_METATYPE(RebootKind)
Q_DECLARE_METATYPE(UpdateOutcome)
Q_DECLARE_METATYPE(UpdateOutcome::Kind)
Q_DECLARE_METATYPE(UpdateOutcome::DeviceState)
