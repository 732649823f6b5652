#pragma once

#include "datapackagecodec.h"
#include "dfustatus.h"
#include "threadhandoff.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <atomic>
#include <memory>

class QIODevice;

// The updater's device work for one bootloader transport, run on the updater's
// worker thread. Each command arrives as a queued slot call, reports through
// progress, error and info, and ends with exactly one finished carrying its own
// command number. A transport worker implements the abstract slots and
// readStatus; the package checks, the idle check and the address wait are
// shared here.
class zarada_worker : public QObject
{
    Q_OBJECT

public:
    enum Commands
    {
        Setup = 0,
        Status = 1,
        Info = 2,
        CheckFW = 3,
        Flash = 4,
        FlashStor = 5, // reserved, no slot
        ReadStor = 6,  // reserved, no slot
        EraseStor = 7, // reserved, no slot
        EraseEEPROM = 8,
        Reboot = 9,
    };
    Q_ENUM(Commands)

    enum Errors
    {
        ERR_ERASE = 1,     // erasing failed
        ERR_COMM_NONF = 2, // a communication problem the command survives
        ERR_COMM = 3,      // communication or request failure, refusals included
        ERR_READ = 4,      // the firmware file cannot be read
        ERR_FLASH = 5,     // the bootloader stopped the writing with an error
        ERR_DFU = 6,       // the package was refused
    };
    Q_ENUM(Errors)

    enum IType
    {
        ISerial = 0,   // QString: identity of the connected device
        INotify = 1,   // QString: a notice for the log
        IStatus = 2,   // QString naming the phase that starts, or a DFUStatus
        IDescr = 3,    // QString: the device's description
        IDfuDescr = 4, // QString: the text of a firmware package
        // QStringList {step, cause}: after a failed command's errors and
        // before its finished, the step it failed in ("erasing", "writing
        // block 3 of 9 (byte 1024)"; may be empty) and what happened there,
        // in words a user reads. Once per failed command.
        IFailure = 5,
    };
    Q_ENUM(IType)

    // Protocol step names, reported as they are (never translated).
    static constexpr char kGetStatusStep[] = "GET_STATUS";
    static constexpr char kSetAddressStep[] = "SET_ADDRESS";

    // How long the worker waits for the bootloader to end an erase or the
    // programming of one block before it gives up. A stuck busy bit must end
    // in a clear error, never in a flash that hangs; tests make them short.
    struct WaitLimits
    {
        // An erase may take at least this long, and more for a large space.
        int eraseMinimumMs = 30000;
        int eraseMsPerKiB = 100;
        int blockMs = 5000;
    };

    // The pauses the bootloaders' protocols put before a status poll. The
    // defaults are the protocols'; a test whose device lab answers at once
    // shortens them rather than sit them out.
    struct Pauses
    {
        int erasePollMs = 100;
        int addressPollMs = 50;
        int programPollMs = 50;
        // UART: after the erase request, after a restart request, and
        // between two exchanges that wait for each other.
        int eraseSettleMs = 500;
        int restartSettleMs = 500;
        int exchangePauseMs = 100;
        // UART: a scan listens for this many reply slots, one per address.
        int scanSlots = 256;
    };

    explicit zarada_worker(QObject *parent = nullptr);

    void setPauses(const Pauses &pauses) { m_pauses = pauses; }
    const Pauses &pauses() const { return m_pauses; }
    void setWaitLimits(const WaitLimits &limits) { m_limits = limits; }
    const WaitLimits &waitLimits() const { return m_limits; }
    // The time an erase of space bytes may take.
    int eraseLimitMs(quint32 space) const;

    // Opens path for reading without waiting for anything: a FIFO or a device
    // put where the package was would block the worker, so only a regular
    // file opens. Null with *errorMessage (the reason alone) otherwise.
    static std::unique_ptr<QFile> openRegularFile(const QString &path, QString *errorMessage);

    // The share of total that done is, in whole percent with halves rounded
    // up; 100 when there is nothing to do.
    static int progressPercent(qint64 done, qint64 total);

    // Released by whoever queues a call to this worker from another thread,
    // after building its arguments (and after the direct setters above).
    ThreadHandOff &inbound() { return m_inbound; }

signals:
    void progress(int val);
    void error(int code, QVariant param);
    void info(int type, QVariant param);
    void finished(int cmd, bool status);

public slots:
    // Opens the link and finds the bootloader; the transport stays open for
    // the commands that follow. The USB worker takes "products" and, to hold
    // it to one of several bootloaders, "device" (a HID device name).
    virtual void setup(QVariantMap params) = 0;
    // info(IStatus, DFUStatus)
    virtual void getstatus() = 0;
    // info(IDescr, text)
    virtual void getinfo() = 0;
    // Checks the firmware package at file against the connected board:
    // info(IDfuDescr, text) when it is accepted, error(ERR_DFU, ...) when not.
    // An accepted package stays open for a flash of the same path on the same
    // device, which then neither opens nor checks it again.
    virtual void checkfw(QString file);
    // Writes the image of the package at source; progress 0 to 100.
    virtual void flash(QString source) = 0;
    virtual void reboot(int kind) = 0;
    virtual void eeprom_erase() = 0;
    // Asks the running command to stop at its next step. The only call made
    // directly from another thread: it only sets an atomic flag, which the
    // long loops poll between steps. A stop asked before a flash's erase
    // prevents the erase. Stays set until the running command ends.
    virtual void abort();

public:
    // The shared steps below run on the worker thread, inside commands; they
    // are public so that the workers' tests can drive them over a device.

    // Reads the header of a firmware package from an opened device and
    // compares its board with the connected bootloader's status. On success
    // the device stands at the first byte of the image and *text holds the
    // package text. Out-parameters may be null.
    virtual bool checkFirmwarePackage(QIODevice *device, QString *text, QString *errorMessage);
    // Reads a data package; *entries is emptied first and, on success, holds
    // the blocks in file order. Out-parameters may be null.
    virtual bool readDataPackage(QIODevice *device, QString *text,
                                 QVector<DataPackageEntry> *entries, QString *errorMessage);
    // Writes header, table and text; the caller then writes the blocks in the
    // order of regions. Always true: write errors show when the caller writes
    // the blocks or closes the file.
    virtual bool writeDataPackage(QIODevice *device, const QString &text,
                                  const QVector<DataPackageRegion> &regions);
    // One status exchange with the bootloader; false when it fails.
    virtual bool readStatus(DFUStatus &status) = 0;
    // Called by setup for each opened candidate: announces it as
    // info(ISerial, name) and accepts it. A package checked against an earlier
    // device is forgotten.
    virtual bool acceptDevice(const QString &name);
    // Refuses the command, with its error and its finished, unless the
    // bootloader answers and is idle (none of the flags in
    // DFUStatus::kNotIdleMask).
    virtual bool checkIdle(int command);
    // Checks an opened package file and its image size against the space the
    // bootloader offers; reports its error but leaves finished to the caller.
    // On success the file stands at the image start.
    virtual bool checkFirmwareFile(QFile &file);
    // Polls the status every 50 ms, for at most (timeoutMs + 49) / 50 reads,
    // until the bootloader stands idle at address. False without a message on
    // abort; otherwise reports what failed. *status keeps the last reply, so
    // the caller can read a bootloader error code from it.
    virtual bool waitForAddress(DFUStatus &status, quint32 address, int timeoutMs);

protected:
    // Acquires the inbound hand-off as a queued call is delivered.
    bool event(QEvent *event) override;

    // Runs this thread's events, queued slot calls included, for ms.
    void waitMs(int ms);

    bool abortRequested() const { return m_abort.load(); }
    void clearAbort() { m_abort.store(false); }

    // readStatus that reports the failure as error(ERR_COMM, "GET_STATUS").
    bool pollStatus(DFUStatus &status);

    // The step under way and what went wrong in it, for the one IFailure a
    // failed command ends with. Without a cause set, its first error (one it
    // did not survive) is the cause. Both are forgotten when it ends.
    void setStep(const QString &step) { m_step = step; }
    void setCause(const QString &cause) { m_cause = cause; }
    // Errors so far were survived (a fallback to another path): they are
    // no cause of a later failure.
    void forgetCause();
    // "writing block 3 of 9 (byte 1024)": the block of blockSize bytes that
    // starts at offset in an image of imageSize bytes.
    static QString blockStep(quint32 offset, int blockSize, qint64 imageSize);
    // The usual causes, in one wording for both transports.
    static QString statusLostCause();
    static QString requestLostCause();
    static QString bootloaderErrorCause(int errorCode);

    // Ends a command with a failure: its error, then its finished.
    void failCommand(int command, int code, const QVariant &param = QString());

    // The start of every flash: the image of the package at source, read
    // once into *image, once it fits the bootloader's space, has a start to
    // write and the bootloader is idle. The flash writes from that copy only:
    // a file changed or cut short meanwhile changes nothing on the device.
    // A package that checkfw accepted on this device is taken as it is, with
    // one status read for the space and the idle check; any other is opened
    // and checked in full (checkFirmwareFile, checkIdle). False when the
    // command has ended: with `cannotRead` (%1 the path, %2 the file's error)
    // or with `invalid` after the check's own message.
    bool openPackageForFlash(const QString &source, const QString &cannotRead,
                             const QString &invalid, QByteArray *image);
    // Ends the flash, before anything is erased, when a stop was asked.
    bool stoppedBeforeErase();
    // Ends the flash whose block at offset is still being programmed after
    // the limit; true when it did.
    bool programmingTimedOut(const QElapsedTimer &clock, quint32 offset);
    // The space and idle check of a package checkfw accepted, and its image
    // read; ends the command when it fails.
    bool checkedPackageFits(const QString &invalid, QByteArray *image);
    // Reads the image from the package's image start, at most space bytes;
    // ends the command when it cannot be read, is larger or has no start.
    bool readImage(quint32 space, const QString &invalid, QByteArray *image);

    // getstatus of a transport worker: the record as info(IStatus, DFUStatus)
    // and a successful end, or the worker's own words for a missing transport
    // and for a failed read.
    void reportStatus(bool haveTransport, const QString &noTransport, const QString &failed);

    // Polls the status every 100 ms while an erase runs (bit 0), a progress(-1)
    // step each time. An erase has no measure of its progress: the bootloader
    // keeps bit 0 set until it is done, and the user can abort, but beyond
    // eraseLimitMs it counts as stuck. On failure the command has ended: with
    // `aborted` on an abort, "GET_STATUS" when the status cannot be read,
    // errorCode and errorText on a bootloader error code.
    bool waitWhileErasing(int command, int errorCode, const QString &errorText,
                          const QString &aborted);

private:
    // The package of the update under way and whether checkfw accepted it.
    std::unique_ptr<QFile> m_package;
    bool m_packageChecked = false;
    QString m_packageText;
    qint64 m_imageStart = 0;
    WaitLimits m_limits;
    Pauses m_pauses;

    QString m_step;
    QString m_cause;
    QString m_firstError;
    // checkFirmwarePackage found no bootloader to compare the board with:
    // the link failed, the package is not to blame.
    bool m_statusLost = false;

    // Written by the window's thread through abort(), read by the worker's
    // loops: an atomic, so that is no data race, and still no lock.
    std::atomic<bool> m_abort{false};
    ThreadHandOff m_inbound;
};
