/*
 * Simulates one bootloader device that hears requests and builds timed replies. hear() is the way
 * in: it logs the request, classifies it, picks the faults that act on it, changes the device
 * state and then lets answer() and applyReplyFaults() shape the reply. No clock runs here;
 * erasing, programming and restarting store the moment at which they end, and later requests
 * compare their own time with it. Helpers such as answer() and startErase() work under the lock
 * that their caller took.
 */
#include "uartbootloadermodel.h"

#include "bootloadererrors.h"

#include <mutex>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {
// A long demo must not let the request log grow without bound.
constexpr int kMaxLoggedRequests = 20000;
// Only sets how long a storage erase takes; the model keeps no storage contents, just a count of
// erases.
constexpr int kStorageBytes = 2048;

constexpr quint8 kIdentify = 0x06;
constexpr quint8 kStatus = 0x03;
constexpr quint8 kDescription = 0x04;
// This is a first byte, the command. kSetAddress, kErase, kStorageArea and kStartFirmware are
// second bytes, which is why some values repeat.
constexpr quint8 kControl = 0x01;
constexpr quint8 kSetAddress = 0x01;
constexpr quint8 kErase = 0x02;
constexpr quint8 kData = 0x02;
constexpr quint8 kStorage = 0x08;
constexpr quint8 kStorageArea = 0x10;
constexpr quint8 kStartFirmware = 0x05;

QByteArray littleEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

qint64 pagesOf(quint64 bytes)
{
    return qint64((bytes + UartBootloaderModel::kPageBytes - 1) / UartBootloaderModel::kPageBytes);
}

// The host gives each address of a scan one slot of t = 5000000 / baud ms.
qint64 scanSlotMicros(int baud)
{
    // At 115200 baud 43.4 rounds to 43 ms, which is 43000 microseconds. The lower bound of 1
    // prevents a division by zero.
    return qint64(std::lround(5000000.0 / std::max(1, baud))) * 1000;
}
} // namespace

UartBootloaderModel::UartBootloaderModel(quint8 address) : m_busAddress(address)
{
    m_flash.reset(kDefaultSpace, true);
}

void UartBootloaderModel::setIdentity(const QByteArray &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_identity = text;
}

QByteArray UartBootloaderModel::identity() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_identity;
}

void UartBootloaderModel::setDescription(const QByteArray &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // One frame: the command byte before it and the terminating zero after.
    m_description = text.left(252);
}

void UartBootloaderModel::setBoardId(quint32 board)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boardId = board;
}

quint32 UartBootloaderModel::boardId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boardId;
}

void UartBootloaderModel::setSpace(quint32 bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // reset() takes both size and validity, so the current validity is passed on to keep it.
    m_flash.reset(bytes, m_flash.firmwareValid());
}

quint32 UartBootloaderModel::space() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flash.size();
}

void UartBootloaderModel::setTiming(const UartBootloaderTiming &timing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timing = timing;
}

void UartBootloaderModel::setFirmwareValid(bool valid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flash.reset(m_flash.size(), valid);
}

bool UartBootloaderModel::firmwareValid() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flash.firmwareValid();
}

bool UartBootloaderModel::isRunningFirmware() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_runningFirmware;
}

void UartBootloaderModel::injectFault(const UartBootloaderFault &fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.add(fault);
}

void UartBootloaderModel::clearFaults()
{
    // All three have to go: a fault may still be queued, be armed for the next reply, or have
    // silenced the device through m_vanished.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
    m_armed.clear();
    m_vanished = false;
}

QVector<UartBootloaderFault> UartBootloaderModel::pendingFaults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults.pending();
}

UartBootloaderModel::Request UartBootloaderModel::classify(const QByteArray &payload)
{
    if (payload.isEmpty())
        return Request::Unknown;
    const quint8 code = quint8(payload.at(0));
    const int size = payload.size();
    if (code == kIdentify && size == 1)
        return Request::Identify;
    if (code == kStatus && size == 1)
        return Request::Status;
    if (code == kDescription && size == 1)
        return Request::Description;
    if (code == kData)
        return Request::Data;
    if (code == kStorage && size == 2 && quint8(payload.at(1)) == kStorageArea)
        return Request::Storage;
    if (code != kControl || size > 6)
        return Request::Unknown;
    if (size == 1)
        return Request::Restart;
    const quint8 sub = quint8(payload.at(1));
    // A set-address or erase request of the wrong length is Unknown, not a restart: 01 01 alone is
    // ignored, while 01 05 restarts.
    if (sub == kSetAddress)
        return size == 6 ? Request::SetAddress : Request::Unknown;
    if (sub == kErase)
        return size == 2 ? Request::Erase : Request::Unknown;
    return size == 2 ? Request::Restart : Request::Unknown;
}

void UartBootloaderModel::advance(qint64 nowMicros)
{
    // An erase error is stored lazily, when the next request is handled at or after its time; -1
    // means that none is pending.
    if (m_pendingErrorAt >= 0 && nowMicros >= m_pendingErrorAt) {
        m_error = m_pendingError;
        m_pendingErrorAt = -1;
    }
}

UartBootloaderModel::Reply UartBootloaderModel::hear(const QByteArray &payload, bool broadcast,
                                                     qint64 atMicros, int baud)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.append(payload);
    if (m_received.size() > kMaxLoggedRequests)
        m_received.removeFirst();
    if (m_trace)
        m_trace(QByteArray::number(m_busAddress) + " <- " + payload.left(8).toHex(' '));

    Reply reply;
    // The request is already logged, but a device that cannot hear it takes no faults either, so
    // it uses up none of their skip or count.
    if (m_vanished || m_runningFirmware || atMicros < m_offBusUntil)
        return reply;
    const Request request = classify(payload);
    const QVector<UartBootloaderFault> faults =
        m_faults.take([request](const UartBootloaderFault &f) { return f.matches(request); });
    if (hasFault(faults, UartBootloaderFault::Vanish)) {
        m_vanished = true;
        return reply;
    }
    if (hasFault(faults, UartBootloaderFault::Silent))
        return reply;
    // Comes before the request is handled, so that a status reply shows an erase error that has
    // fallen due.
    advance(atMicros);

    quint8 busyBits = 0;
    for (const UartBootloaderFault &fault : faults) {
        if (fault.kind == UartBootloaderFault::Busy)
            busyBits |= quint8(fault.value);
    }
    switch (request) {
    case Request::Erase:
    case Request::Storage:
        startErase(atMicros, request == Request::Storage, faults);
        break;
    case Request::SetAddress:
        // classify() lets only 6 bytes through here, so four follow the offset: 00 08 00 00 reads
        // as 0x800.
        m_address = qFromLittleEndian<quint32>(payload.constData() + 2);
        m_error = BootloaderErrors::kNone;
        break;
    case Request::Data:
        writeBlock(payload.mid(1), atMicros, faults);
        break;
    case Request::Restart:
        restart(payload.size() > 1 ? quint8(payload.at(1)) : 0, atMicros);
        break;
    default:
        break;
    }

    // Copied only after the switch, because restart() clears m_armed: faults armed earlier die
    // with a restart, while a reply fault on the restart itself is added below and lives on.
    QVector<UartBootloaderFault> replyFaults = m_armed;
    for (const UartBootloaderFault &fault : faults) {
        if (fault.isReplyFault())
            replyFaults.append(fault);
    }
    // Of the requests to everyone only identify is answered, each device in
    // its slot, so that their replies do not collide.
    const bool answered =
        (!broadcast || request == Request::Identify) && answer(request, atMicros, &reply, busyBits);
    // Reply faults wait for a reply to act on: "badsum:data" finds none for the data block and
    // spoils the next status reply instead. Broadcasts other than identify end here too, after
    // having had their effect.
    if (!answered) {
        m_armed = replyFaults;
        return reply;
    }
    m_armed.clear();
    // Device 5 at 115200 baud answers a broadcast 5 * 43000 = 215000 microseconds later than a
    // request to its own address.
    if (broadcast)
        reply.atMicros += m_busAddress * scanSlotMicros(baud);
    applyReplyFaults(replyFaults, &reply);
    return reply;
}

bool UartBootloaderModel::answer(Request request, qint64 at, Reply *reply, quint8 busyBits)
{
    switch (request) {
    case Request::Identify:
        reply->payload = m_identity.left(kIdentityBytes);
        reply->payload.append(kIdentityBytes - reply->payload.size(), '\0');
        break;
    case Request::Status:
        reply->payload = statusLocked(at, busyBits);
        break;
    case Request::Description:
        reply->payload = char(kDescription) + m_description + '\0';
        break;
    default:
        return false;
    }
    reply->sent = true;
    reply->address = m_busAddress;
    reply->atMicros = at + m_timing.turnaroundMicros;
    return true;
}

void UartBootloaderModel::applyReplyFaults(const QVector<UartBootloaderFault> &faults,
                                           Reply *reply) const
{
    // Faults in content, address or timing are applied here; those on the encoded frame travel in
    // wireFaults to the bus, which does the encoding.
    for (const UartBootloaderFault &fault : faults) {
        switch (fault.kind) {
        case UartBootloaderFault::NoReply:
            reply->sent = false;
            break;
        case UartBootloaderFault::Late:
            reply->atMicros += fault.value;
            break;
        case UartBootloaderFault::WrongLength:
            // With -1 a 15-byte status payload shrinks to 14; cutting more than there is leaves it
            // empty. After growing, the payload is capped at 255 bytes.
            if (fault.value < 0)
                reply->payload.chop(-fault.value);
            else
                reply->payload.append(fault.value, '\0');
            reply->payload.truncate(255);
            break;
        case UartBootloaderFault::WrongAddress:
            reply->address = quint8(fault.value);
            break;
        case UartBootloaderFault::BadChecksum:
        case UartBootloaderFault::Stray:
        case UartBootloaderFault::Split:
            reply->wireFaults.append(fault);
            break;
        default:
            break;
        }
    }
}

void UartBootloaderModel::startErase(qint64 at, bool storage,
                                     const QVector<UartBootloaderFault> &faults)
{
    // A second erase is refused without disturbing the first; firmware and storage share this one
    // deadline.
    if (at < m_eraseUntil) {
        m_error = BootloaderErrors::kBusy;
        return;
    }
    m_error = BootloaderErrors::kNone;
    m_pendingErrorAt = -1;
    const quint32 bytes = storage ? quint32(kStorageBytes) : m_flash.size();
    if (storage) {
        ++m_storageErases;
    } else {
        // The whole application area: the request names no size.
        m_address = 0;
        // The flash is erased at once and only the busy time is played out. An injected error
        // changes what is reported, not the erase.
        m_flash.erase(0, bytes);
    }
    m_eraseUntil = at + pagesOf(bytes) * m_timing.eraseMicrosPerKiB;
    int code = 0;
    if (hasFault(faults, UartBootloaderFault::EraseError, &code)) {
        // The error shows once the erase has run its course.
        m_pendingError = quint8(code);
        m_pendingErrorAt = m_eraseUntil;
        // With an erase time of 0 the error is due already, so it is stored right away.
        advance(at);
    }
}

void UartBootloaderModel::writeBlock(const QByteArray &data, qint64 at,
                                     const QVector<UartBootloaderFault> &faults)
{
    int code = 0;
    if (hasFault(faults, UartBootloaderFault::WriteError, &code)) {
        m_error = quint8(code);
        return;
    }
    if (data.size() > kMaxBlockBytes) {
        m_error = BootloaderErrors::kOverrun;
        return;
    }
    if (at < std::max(m_eraseUntil, m_programUntil)) {
        m_error = BootloaderErrors::kBusy;
        return;
    }
    const quint8 error = m_flash.program(m_address, data, BootloaderFlash::Path::Frame);
    if (error != BootloaderErrors::kNone) {
        m_error = error;
        return;
    }
    // Only a programmed block moves the address, so a refused one can be sent again. Success
    // leaves m_error as it was: an earlier error stays visible until a set address, erase or
    // restart clears it or a newer one replaces it.
    m_address += quint32(data.size());
    // The time grows with the length: half of kMaxBlockBytes takes half of blockProgramMicros. The
    // cast makes the product 64 bits wide.
    m_programUntil = at + qint64(m_timing.blockProgramMicros) * data.size() / kMaxBlockBytes;
}

void UartBootloaderModel::restart(quint8 kind, qint64 at)
{
    // A bootloader never jumps into an image whose start is missing; every
    // other kind restarts the bootloader itself.
    m_runningFirmware = kind == kStartFirmware && m_flash.firmwareValid();
    m_offBusUntil = at + m_timing.restartMicros;
    m_address = 0;
    m_error = BootloaderErrors::kNone;
    // Zero lies in the past, so no erase or block counts as running once m_offBusUntil has been
    // reached.
    m_eraseUntil = 0;
    m_programUntil = 0;
    m_pendingErrorAt = -1;
    m_armed.clear();
}

QByteArray UartBootloaderModel::statusLocked(qint64 nowMicros, quint8 extraFlags) const
{
    quint8 flags = extraFlags;
    if (nowMicros < m_eraseUntil)
        flags |= EraseRunning;
    if (nowMicros < m_programUntil)
        flags |= BlockProgramming;
    // 15 bytes: code, flags and error, then the address at index 3, the size at 7 and the board id
    // at 11. status() patches the error by its index, so it depends on this order.
    return QByteArray(1, char(kStatus)) + char(flags) + char(m_error) + littleEndian(m_address) +
           littleEndian(m_flash.size()) + littleEndian(m_boardId);
}

QByteArray UartBootloaderModel::status(qint64 nowMicros) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QByteArray bytes = statusLocked(nowMicros, 0);
    // A pending erase error is not stored yet when nobody has asked since.
    if (m_pendingErrorAt >= 0 && nowMicros >= m_pendingErrorAt)
        bytes[2] = char(m_pendingError);
    return bytes;
}

quint32 UartBootloaderModel::writeAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_address;
}

int UartBootloaderModel::storageErases() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_storageErases;
}

QByteArray UartBootloaderModel::flashContents() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flash.contents();
}

QVector<BootloaderFlash::Write> UartBootloaderModel::flashWrites() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flash.writes();
}

QList<QByteArray> UartBootloaderModel::receivedRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void UartBootloaderModel::clearReceived()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
    // The flash's write log goes as well, so both logs start over together.
    m_flash.clearWrites();
}

void UartBootloaderModel::setTraceObserver(std::function<void(const QByteArray &)> observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // hear() calls the observer with this device's mutex held, and with the bus's too when the
    // request came over the bus, so it must not call back into either.
    m_trace = std::move(observer);
}
