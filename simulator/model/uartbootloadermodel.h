#pragma once

#include "bootloaderflash.h"
#include "bootloadermodel.h"
#include "countedfaults.h"
#include "uartbootloaderfault.h"
#include "uartbootloadertiming.h"

#include <QByteArray>
#include <QList>
#include <mutex>
#include <QVector>
#include <functional>

// One of the maker's UART bootloaders on an RS-485 bus, as the host relies on
// it: it hears the payloads of the frames addressed to it (or to everyone,
// 255) and answers identify, status and description requests; erase, set
// address, data blocks of up to 248 bytes, the storage erase and restart have
// no reply and show in the status. Time is the lab's steady clock in
// microseconds at the end of the request frame, passed in by the bus, so that
// erases and block programming run while the host polls. Every member is safe
// to call from any thread.
class UartBootloaderModel
{
public:
    enum StateBit : quint8
    {
        EraseRunning = 0x01,
        BlockProgramming = 0x02,
    };

    static constexpr int kIdentityBytes = 24;
    static constexpr int kStatusBytes = 15;
    static constexpr int kMaxBlockBytes = 248;
    static constexpr int kPageBytes = 1024;
    static constexpr quint32 kDefaultSpace = 112 * 1024;
    // The lab's board, as its USB bootloader reports it and the sample
    // packages carry it.
    static constexpr quint32 kDefaultBoardId = BootloaderModel::kDefaultBoardId;
    static constexpr char kDefaultIdentity[] = "Vorlan2 RS485 boot 2.1";
    // The trailing " S" offers the configuration storage erase.
    static constexpr char kDefaultDescription[] = "Vorlan2 RS-485 bootloader 2.1 S";

    // What the device sends back for one request, before the bus puts it on
    // the wire.
    struct Reply
    {
        bool sent = false;
        quint8 address = 0;
        QByteArray payload;
        // When its first byte goes out.
        qint64 atMicros = 0;
        // BadChecksum, Stray and Split: for the bus to apply to the frame.
        QVector<UartBootloaderFault> wireFaults;
    };

    explicit UartBootloaderModel(quint8 address);

    // The bus address it answers to.
    quint8 address() const { return m_busAddress; }

    // Latin-1; the identify reply is this text padded with zeros (or cut) to 24 bytes.
    void setIdentity(const QByteArray &text);
    QByteArray identity() const;
    void setDescription(const QByteArray &text);
    void setBoardId(quint32 board);
    quint32 boardId() const;
    // Bytes of the application area; resets the flash.
    void setSpace(quint32 bytes);
    quint32 space() const;
    void setTiming(const UartBootloaderTiming &timing);
    // Whether the application area holds a firmware that restart kind 5
    // starts; resets the flash to such a firmware or to erased flash.
    void setFirmwareValid(bool valid);
    bool firmwareValid() const;
    // After restart kind 5 with a valid firmware the application runs and
    // the bootloader hears nothing more.
    bool isRunningFirmware() const;

    void injectFault(const UartBootloaderFault &fault);
    // Also ends a Vanish: the device is back, with its state as it was.
    void clearFaults();
    QVector<UartBootloaderFault> pendingFaults() const;

    // One request frame's payload. `baud` is the bus's: a scan's reply slot
    // is the host's per-address time t = 5000000 / baud ms, rounded.
    Reply hear(const QByteArray &payload, bool broadcast, qint64 atMicros, int baud);

    // The status payload the device would send at this time.
    QByteArray status(qint64 nowMicros) const;
    quint32 writeAddress() const;
    int storageErases() const;
    QByteArray flashContents() const;
    QVector<BootloaderFlash::Write> flashWrites() const;

    // Every payload the device heard (addressed to it or to all), in order.
    QList<QByteArray> receivedRequests() const;
    void clearReceived();

    // Told a short text about every request heard, on the caller's thread.
    void setTraceObserver(std::function<void(const QByteArray &)> observer);

private:
    using Request = UartBootloaderFault::Request;

    static Request classify(const QByteArray &payload);
    void advance(qint64 nowMicros);
    // Fills the reply of a request that has one; false for the others.
    bool answer(Request request, qint64 at, Reply *reply, quint8 busyBits);
    void startErase(qint64 at, bool storage, const QVector<UartBootloaderFault> &faults);
    void writeBlock(const QByteArray &data, qint64 at, const QVector<UartBootloaderFault> &faults);
    void restart(quint8 kind, qint64 at);
    void applyReplyFaults(const QVector<UartBootloaderFault> &faults, Reply *reply) const;
    QByteArray statusLocked(qint64 nowMicros, quint8 extraFlags) const;

    const quint8 m_busAddress;
    mutable std::mutex m_mutex;
    QByteArray m_identity = kDefaultIdentity;
    QByteArray m_description = kDefaultDescription;
    quint32 m_boardId = kDefaultBoardId;
    UartBootloaderTiming m_timing;
    CountedFaults<UartBootloaderFault> m_faults;
    // Reply faults of a request without a reply, waiting for the next reply.
    QVector<UartBootloaderFault> m_armed;
    bool m_vanished = false;
    BootloaderFlash m_flash;

    quint32 m_address = 0;
    quint8 m_error = 0;
    qint64 m_eraseUntil = 0;
    qint64 m_programUntil = 0;
    qint64 m_pendingErrorAt = -1;
    quint8 m_pendingError = 0;
    qint64 m_offBusUntil = 0;
    bool m_runningFirmware = false;
    int m_storageErases = 0;

    QList<QByteArray> m_received;
    std::function<void(const QByteArray &)> m_trace;
};
