#pragma once

#include "bootloaderfault.h"
#include "bootloaderflash.h"
#include "bootloaderresponse.h"
#include "bootloadertiming.h"
#include "countedfaults.h"

#include <QByteArray>
#include <QList>
#include <mutex>
#include <QString>
#include <QVector>
#include <functional>

// The maker's USB HID bootloader as the host relies on it: commands in output
// report 1, image data in report 2 (56 bytes each) or in 512-byte bulk blocks,
// the status in report 3 and the description in report 4. Time is the lab's
// steady clock in microseconds, passed in by the caller, so that erases and
// block programming run while the host polls the status. Every member is safe
// to call from any thread: umockdev calls the transfer members on its own
// thread while a test configures and inspects the model.
class BootloaderModel
{
public:
    enum StateBit : quint8
    {
        EraseRunning = 0x01,
        BlockProgramming = 0x02,
        Busy = 0x10,
    };
    enum Command : quint8
    {
        SetAddress = 0x01,
        Erase = 0x02,
        RestartBootloader = 0x04,
        StartFirmware = 0x05,
        EraseStorage = 0x10,
    };
    enum class ReportType
    {
        Input,
        Feature,
    };
    // The end of the description tells the updater whether the device has a
    // configuration storage that it may erase.
    enum class StorageHint
    {
        None,
        Erasable,  // " S"
        Protected, // " E"
    };

    static constexpr int kCommandReport = 1;
    static constexpr int kDataReport = 2;
    static constexpr int kStatusReport = 3;
    static constexpr int kDescriptionReport = 4;
    static constexpr int kOutputPayload = 63;
    static constexpr int kDataOffset = 7;
    static constexpr int kDataBytes = 56;
    static constexpr int kStatusBytes = 14;
    static constexpr int kDescriptionBytes = 32;
    static constexpr int kBulkBlockBytes = 512;
    static constexpr int kBulkPacketBytes = 64;
    static constexpr int kPageBytes = 1024;
    static constexpr int kStorageBytes = 2048;
    static constexpr int kMaxInputReports = 64;
    static constexpr quint32 kFlashBase = 0x08000000;
    static constexpr quint32 kDefaultSpace = 112 * 1024;
    static constexpr quint32 kDefaultBoardId = 0x56320001;
    static constexpr char kDefaultProduct[] = "TS DFU Interface";
    static constexpr char kDefaultSerial[] = "VL2F-000417";
    static constexpr char kDefaultDescription[] = "Vorlan2 bootloader 1.4";

    BootloaderModel();

    // Back to a bootloader as constructed: default identity and timing, an
    // earlier firmware in the flash, no faults, empty logs.
    void reset();

    // USB identity; the lab reads it when it plugs the device in.
    void setProduct(const QString &product);
    QString product() const;
    void setSerialNumber(const QString &serial);
    QString serialNumber() const;
    // The vendor interface with its bulk OUT endpoint (on by default).
    void setBulkInterface(bool offered);
    bool hasBulkInterface() const;

    void setBoardId(quint32 board);
    quint32 boardId() const;
    // Bytes of the application area; resets the flash.
    void setSpace(quint32 bytes);
    quint32 space() const;
    // Reports the space as an address above the flash base, as some
    // bootloaders do (the host subtracts the base).
    void setSpaceWithFlashBase(bool withBase);
    // Latin-1, at most 32 bytes with the hint.
    void setDescription(const QByteArray &text);
    void setStorageHint(StorageHint hint);
    QByteArray description() const;

    void setTiming(const BootloaderTiming &timing);
    BootloaderTiming timing() const;
    // Whether the application area holds a firmware that reboot kind 5 starts;
    // resets the flash to such a firmware or to erased flash.
    void setFirmwareValid(bool valid);
    bool firmwareValid() const;
    // Whether every accepted output report is answered with the status as
    // input report 3 on the interrupt endpoint (off by default).
    void setStatusInputReports(bool on);

    void injectFault(const BootloaderFault &fault);
    void clearFaults();
    QVector<BootloaderFault> pendingFaults() const;

    // Host transfers. `report` starts with its report ID, as hidraw passes it.
    BootloaderResponse outputReport(const QByteArray &report, qint64 nowMicros);
    BootloaderResponse getReport(ReportType type, int reportId, int length, qint64 nowMicros);
    BootloaderResponse setFeature(const QByteArray &report, qint64 nowMicros);
    // One bulk OUT transfer (empty: a zero-length packet). A block ends with a
    // short packet or after 512 bytes; packets wait while the device erases
    // or programs.
    BootloaderResponse bulkOut(const QByteArray &data, qint64 nowMicros);

    // The next input report for the interrupt endpoint, or empty.
    QByteArray takeInputReport();
    bool hasInputReport() const;
    void clearInputReports();

    // The status payload (report 3 without its ID) at the given time.
    QByteArray status(qint64 nowMicros) const;
    quint8 stateFlags(qint64 nowMicros) const;
    quint8 errorCode(qint64 nowMicros) const;
    quint32 address() const;
    int storageErases() const;
    QByteArray flashContents() const;
    QVector<BootloaderFlash::Write> flashWrites() const;

    // Host traffic: raw output reports, feature reports written, and the
    // length of every bulk transfer (0: a zero-length packet).
    QList<QByteArray> outputReports() const;
    QList<QByteArray> featureReports() const;
    QList<int> bulkTransfers() const;
    void clearReceived();

    // Told a short text about every host transfer, on the caller's thread.
    void setTraceObserver(std::function<void(const QByteArray &)> observer);

private:
    void advance(qint64 nowMicros);
    void runCommand(const QByteArray &payload, qint64 at, BootloaderResponse *response);
    void startErase(quint32 bytes, bool storage, qint64 at);
    void dataBlock(const QByteArray &data, BootloaderFlash::Path path, qint64 at,
                   BootloaderResponse *response);
    qint64 busyUntil() const;
    QByteArray statusLocked(qint64 nowMicros, quint8 extraFlags) const;
    QByteArray descriptionLocked() const;
    void leaveBus(BootloaderResponse::Departure departure, BootloaderResponse *response);
    void trace(const QByteArray &text) const;

    // What a test or the command line sets up.
    struct Settings
    {
        QString product = QString::fromLatin1(kDefaultProduct);
        QString serial = QString::fromLatin1(kDefaultSerial);
        bool bulkInterface = true;
        quint32 boardId = kDefaultBoardId;
        bool spaceWithBase = false;
        QByteArray description = kDefaultDescription;
        StorageHint hint = StorageHint::Erasable;
        BootloaderTiming timing;
        bool statusInputs = false;
    };
    // What the bootloader keeps while it runs; a restart starts it afresh.
    struct Run
    {
        quint32 address = 0;
        quint8 error = 0;
        qint64 eraseUntil = 0;
        qint64 programUntil = 0;
        qint64 pendingErrorAt = -1;
        quint8 pendingError = 0;
        qint64 outputFreeAt = 0;
        QByteArray bulkBlock;
        QList<QByteArray> inputs;
    };

    mutable std::mutex m_mutex;
    Settings m_settings;
    Run m_run;
    CountedFaults<BootloaderFault> m_faults;
    BootloaderFlash m_flash;
    int m_storageErases = 0;

    QList<QByteArray> m_outputReports;
    QList<QByteArray> m_featureReports;
    QList<int> m_bulkTransfers;
    std::function<void(const QByteArray &)> m_trace;
};
