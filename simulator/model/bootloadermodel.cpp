/*
 * Plays a USB HID bootloader against a clock that its callers pass in. A host transfer takes the
 * mutex, lets advance() bring in a due erase error, logs itself and works out its response. Output
 * reports lead to runCommand() or dataBlock(); bulk packets gather in m_run.bulkBlock until a
 * block is complete and then take the same dataBlock(). Nothing here sleeps: an erase or a bulk
 * block changes the flash at once and leaves an end time in m_run, which later calls compare with
 * their own time. The private helpers lock nothing and expect m_mutex to be held.
 */
#include "bootloadermodel.h"

#include "bootloadererrors.h"

#include <mutex>
#include <QtEndian>
#include <algorithm>

namespace {
// A long demo must not let the traffic logs grow without bound.
constexpr int kMaxLoggedTransfers = 20000;

// Drops the oldest entry once the log is over the limit: entry 20001 pushes out the first.
template <typename T> void appendBounded(QList<T> *log, const T &entry)
{
    log->append(entry);
    if (log->size() > kMaxLoggedTransfers)
        log->removeFirst();
}

QByteArray littleEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Rounds up to whole pages: 1024 bytes make one page, 1025 make two and 0 make none.
qint64 pagesOf(quint64 bytes)
{
    return qint64((bytes + BootloaderModel::kPageBytes - 1) / BootloaderModel::kPageBytes);
}
} // namespace

BootloaderModel::BootloaderModel()
{
    m_flash.reset(kDefaultSpace, true);
}

// Settings and Run carry their defaults in their member initialisers, so fresh values restore
// them. The trace observer is kept.
void BootloaderModel::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = Settings();
    m_run = Run();
    m_faults.clear();
    m_flash.reset(kDefaultSpace, true);
    m_storageErases = 0;
    m_outputReports.clear();
    m_featureReports.clear();
    m_bulkTransfers.clear();
}

void BootloaderModel::setProduct(const QString &product)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.product = product;
}

QString BootloaderModel::product() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.product;
}

void BootloaderModel::setSerialNumber(const QString &serial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.serial = serial;
}

QString BootloaderModel::serialNumber() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.serial;
}

void BootloaderModel::setBulkInterface(bool offered)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.bulkInterface = offered;
}

bool BootloaderModel::hasBulkInterface() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.bulkInterface;
}

void BootloaderModel::setBoardId(quint32 board)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.boardId = board;
}

quint32 BootloaderModel::boardId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.boardId;
}

void BootloaderModel::setSpace(quint32 bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Validity is read before the flash is replaced, so the resized area again holds a firmware or
    // none. The write log is emptied too; the address in m_run stays.
    m_flash.reset(bytes, m_flash.firmwareValid());
}

quint32 BootloaderModel::space() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flash.size();
}

void BootloaderModel::setSpaceWithFlashBase(bool withBase)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.spaceWithBase = withBase;
}

void BootloaderModel::setDescription(const QByteArray &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.description = text.left(kDescriptionBytes);
}

void BootloaderModel::setStorageHint(StorageHint hint)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.hint = hint;
}

QByteArray BootloaderModel::description() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return descriptionLocked();
}

// The hint is added on reading, so setDescription() and setStorageHint() may come in either order.
// The cut comes last: only a text of 30 bytes or fewer leaves room for the two-byte hint.
QByteArray BootloaderModel::descriptionLocked() const
{
    QByteArray text = m_settings.description;
    if (m_settings.hint == StorageHint::Erasable)
        text += " S";
    else if (m_settings.hint == StorageHint::Protected)
        text += " E";
    return text.left(kDescriptionBytes);
}

void BootloaderModel::setTiming(const BootloaderTiming &timing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.timing = timing;
}

BootloaderTiming BootloaderModel::timing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings.timing;
}

void BootloaderModel::setFirmwareValid(bool valid)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flash.reset(m_flash.size(), valid);
}

bool BootloaderModel::firmwareValid() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flash.firmwareValid();
}

void BootloaderModel::setStatusInputReports(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.statusInputs = on;
    if (!on)
        m_run.inputs.clear();
}

void BootloaderModel::injectFault(const BootloaderFault &fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.add(fault);
}

void BootloaderModel::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

QVector<BootloaderFault> BootloaderModel::pendingFaults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults.pending();
}

// Makes an erase error that has come due the current one; -1 means that none is waiting.
void BootloaderModel::advance(qint64 nowMicros)
{
    if (m_run.pendingErrorAt >= 0 && nowMicros >= m_run.pendingErrorAt) {
        m_run.error = m_run.pendingError;
        m_run.pendingErrorAt = -1;
    }
}

qint64 BootloaderModel::busyUntil() const
{
    return std::max(m_run.eraseUntil, m_run.programUntil);
}

BootloaderResponse BootloaderModel::outputReport(const QByteArray &report, qint64 nowMicros)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    advance(nowMicros);
    appendBounded(&m_outputReports, report);
    trace("output " + report.left(8).toHex(' '));

    BootloaderResponse response;
    // Reports go out one frame apart. With 1000 us frames, two reports sent at 0 get the slots 0
    // and 1000 and end at 1000 and 2000. Commands and data are timed from the slot, not from the
    // call.
    const qint64 slot = std::max(nowMicros, m_run.outputFreeAt);
    response.doneAtMicros = slot + m_settings.timing.frameMicros;
    m_run.outputFreeAt = response.doneAtMicros;
    // The firmware checks the length before it looks at a report.
    if (report.size() != 1 + kOutputPayload)
        return response;
    const int id = quint8(report.at(0));
    if (id == kCommandReport)
        runCommand(report.mid(1), slot, &response);
    else if (id == kDataReport)
        dataBlock(report.mid(1 + kDataOffset, kDataBytes), BootloaderFlash::Path::Report, slot,
                  &response);
    else
        return response;

    // A device that has just left the bus sends no status, and its input queue was emptied with
    // m_run. The status is taken after the command or block was handled; past 64 waiting reports
    // the oldest goes.
    if (m_settings.statusInputs && response.departure == BootloaderResponse::Departure::Stays) {
        m_run.inputs.append(char(kStatusReport) + statusLocked(slot, 0));
        if (m_run.inputs.size() > kMaxInputReports)
            m_run.inputs.removeFirst();
    }
    return response;
}

// outputReport() has checked the length, so the code and the four little-endian argument bytes
// behind it can be read unchecked.
void BootloaderModel::runCommand(const QByteArray &payload, qint64 at, BootloaderResponse *response)
{
    const quint8 code = quint8(payload.at(0));
    const quint32 argument = qFromLittleEndian<quint32>(payload.constData() + 1);
    switch (code) {
    case SetAddress:
        // Any address is accepted here; program() refuses data that does not fit there.
        m_run.address = argument;
        m_run.error = BootloaderErrors::kNone;
        break;
    case Erase:
        startErase(argument, false, at);
        break;
    case EraseStorage:
        startErase(kStorageBytes, true, at);
        break;
    case RestartBootloader:
        leaveBus(BootloaderResponse::Departure::RestartBootloader, response);
        break;
    case StartFirmware:
        // A bootloader never jumps into an image whose start is missing.
        leaveBus(m_flash.firmwareValid() ? BootloaderResponse::Departure::StartFirmware
                                         : BootloaderResponse::Departure::RestartBootloader,
                 response);
        break;
    default:
        // Unknown commands are ignored, as the host cannot tell them apart.
        break;
    }
}

// Erases the application area from its start, or the storage, which has no bytes here and is only
// counted and timed. A request refused as busy returns before the faults are taken, so they wait
// for a later one.
void BootloaderModel::startErase(quint32 bytes, bool storage, qint64 at)
{
    if (at < m_run.eraseUntil) {
        m_run.error = BootloaderErrors::kBusy;
        return;
    }
    const QVector<BootloaderFault> faults = m_faults.take(
        [](const BootloaderFault &f) { return f.matches(BootloaderFault::Event::EraseRequest); });
    m_run.error = BootloaderErrors::kNone;
    if (!storage && bytes > m_flash.size()) {
        m_run.error = BootloaderErrors::kInvalidAddress;
        return;
    }
    // A data report programs all of its 56 bytes, so the last one of an image
    // reaches up to 55 bytes past its end: the erase covers what the reports
    // will program, or the host could never write an image that ends just
    // before a page boundary.
    const quint64 reportEnd = (quint64(bytes) + kDataBytes - 1) / kDataBytes * quint64(kDataBytes);
    // An image of 1020 bytes takes 19 reports, 1064 bytes, and so two pages. The cap leaves out a
    // page behind the end: a full image in a 65536-byte area rounds up to 65576 bytes or 65 pages,
    // of which 64 count.
    const qint64 pages =
        storage ? pagesOf(bytes) : qMin(pagesOf(reportEnd), pagesOf(m_flash.size()));
    if (storage)
        ++m_storageErases;
    else {
        // Data may follow an erase without a SetAddress command, since the address is back at the
        // start.
        m_run.address = 0;
        m_flash.erase(0, quint32(pages * kPageBytes));
    }
    // The bytes are already erased and only the time has still to pass: three pages at 30000 us
    // each end 90000 us after the slot. An erase of 0 bytes has no pages and ends at once.
    m_run.eraseUntil = at + pages * m_settings.timing.eraseMicrosPerKiB;
    int code = 0;
    if (hasFault(faults, BootloaderFault::EraseError, &code)) {
        // The error shows once the erase has run its course.
        m_run.pendingError = quint8(code);
        m_run.pendingErrorAt = m_run.eraseUntil;
        // With an erase time of 0 the error is due already, so it must show without waiting for
        // the next transfer.
        advance(at);
    }
}

// Programs one block at the current address and moves the address on. A failed block only sets
// m_run.error while the transfer still ends as done, so the host has to read the status; an unplug
// alone changes the outcome. A block that lands does not clear an earlier error: that takes
// SetAddress, an accepted erase or a restart.
void BootloaderModel::dataBlock(const QByteArray &data, BootloaderFlash::Path path, qint64 at,
                                BootloaderResponse *response)
{
    const QVector<BootloaderFault> faults = m_faults.take(
        [](const BootloaderFault &f) { return f.matches(BootloaderFault::Event::DataBlock); });
    if (hasFault(faults, BootloaderFault::Unplug)) {
        response->outcome = BootloaderResponse::Outcome::Gone;
        leaveBus(BootloaderResponse::Departure::Unplugged, response);
        return;
    }
    int code = 0;
    if (hasFault(faults, BootloaderFault::BlockError, &code)) {
        m_run.error = quint8(code);
        return;
    }
    // Bulk blocks need no such check, because bulkOut() has already moved their time past the end
    // of the work.
    if (path == BootloaderFlash::Path::Report && at < busyUntil()) {
        m_run.error = BootloaderErrors::kBusy;
        return;
    }
    // What a report carries past the end of the area has nowhere to go.
    const QByteArray landing =
        path == BootloaderFlash::Path::Report && m_run.address < m_flash.size()
            ? data.left(int(qMin<quint64>(quint64(data.size()), m_flash.size() - m_run.address)))
            : data;
    // With 44 bytes left, a 56-byte report lands its first 44. With none left it arrives here
    // uncut, so that program() refuses it, as it does a bulk block that runs past the end.
    const quint8 error = m_flash.program(m_run.address, landing, path);
    if (error != BootloaderErrors::kNone) {
        m_run.error = error;
        return;
    }
    // Moves by the full size even when the tail was cut, so a further report starts past the end
    // and fails.
    m_run.address += quint32(data.size());
    if (path == BootloaderFlash::Path::Bulk)
        m_run.programUntil = at + m_settings.timing.blockProgramMicros;
}

// Adds 64-byte packets to a block that outlives the call. A transfer of 128 bytes waits in m_run
// for a short or empty packet or for the 512th byte, while one of 130 ends with a 2-byte packet
// and is programmed at once.
BootloaderResponse BootloaderModel::bulkOut(const QByteArray &data, qint64 nowMicros)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    advance(nowMicros);
    appendBounded(&m_bulkTransfers, int(data.size()));
    trace("bulk " + QByteArray::number(data.size()));

    BootloaderResponse response;
    response.doneAtMicros = nowMicros + m_settings.timing.bulkPacketMicros;
    const QVector<BootloaderFault> faults =
        data.isEmpty() ? QVector<BootloaderFault>() : m_faults.take([](const BootloaderFault &f) {
            return f.matches(BootloaderFault::Event::BulkTransfer);
        });
    if (!m_settings.bulkInterface || hasFault(faults, BootloaderFault::BulkFails)) {
        response.outcome = BootloaderResponse::Outcome::Stalled;
        return response;
    }
    // The endpoint takes no packet while the device erases or programs.
    qint64 at = std::max(nowMicros, busyUntil());
    int offset = 0;
    // Empty data must pass through the body once too, as its empty packet closes a waiting block.
    do {
        const QByteArray packet = data.mid(offset, kBulkPacketBytes);
        offset += packet.size();
        // A packet waits for the block before it. For 1024 bytes sent at 0 to an idle device, with
        // 50 us a packet and 2000 us a block, packet 8 ends at 400, packet 9 waits until 2400 and
        // ends at 2450, and the last ends at 2800.
        at = std::max(at, busyUntil()) + m_settings.timing.bulkPacketMicros;
        m_run.bulkBlock += packet;
        if (packet.size() < kBulkPacketBytes || m_run.bulkBlock.size() >= kBulkBlockBytes) {
            // Copied and cleared first: dataBlock() resets m_run on an unplug, which would empty
            // the block it is reading, and a failed block must not run into the next.
            const QByteArray block = m_run.bulkBlock;
            m_run.bulkBlock.clear();
            if (!block.isEmpty())
                dataBlock(block, BootloaderFlash::Path::Bulk, at, &response);
            // Flash errors leave the response as done, so the remaining packets go on; an unplug
            // ends the loop.
            if (!response.ok())
                break;
        }
    } while (offset < data.size());
    response.doneAtMicros = at;
    return response;
}

// Status can be read as an input or a feature report, each with its own fault event, but the
// description only as a feature. Other requests stall.
BootloaderResponse BootloaderModel::getReport(ReportType type, int reportId, int length,
                                              qint64 nowMicros)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    advance(nowMicros);
    trace((type == ReportType::Feature ? "get feature " : "get input ") +
          QByteArray::number(reportId));

    BootloaderResponse response;
    response.doneAtMicros = nowMicros + m_settings.timing.controlMicros;
    if (reportId == kStatusReport) {
        const BootloaderFault::Event event = type == ReportType::Feature
                                                 ? BootloaderFault::Event::FeatureStatusRead
                                                 : BootloaderFault::Event::InputStatusRead;
        const QVector<BootloaderFault> faults =
            m_faults.take([event](const BootloaderFault &f) { return f.matches(event); });
        if (hasFault(faults, BootloaderFault::StatusFails) ||
            hasFault(faults, BootloaderFault::FeatureStatusFails)) {
            response.outcome = BootloaderResponse::Outcome::Stalled;
            return response;
        }
        // Ends as done with no bytes at all, not even the report ID.
        if (hasFault(faults, BootloaderFault::EmptyStatus))
            return response;
        quint8 extra = 0;
        for (const BootloaderFault &fault : faults) {
            if (fault.kind == BootloaderFault::Busy)
                extra |= quint8(fault.value);
        }
        response.data = char(kStatusReport) + statusLocked(nowMicros, extra);
    } else if (reportId == kDescriptionReport && type == ReportType::Feature) {
        QByteArray text = descriptionLocked();
        // descriptionLocked() returns at most 32 bytes, so the padding count is never negative.
        text.append(kDescriptionBytes - text.size(), '\0');
        response.data = char(kDescriptionReport) + text;
    } else {
        response.outcome = BootloaderResponse::Outcome::Stalled;
        return response;
    }
    // The length includes the ID: 8 gives the ID and 7 payload bytes. A negative length gives
    // none.
    response.data.truncate(std::max(0, length));
    return response;
}

BootloaderResponse BootloaderModel::setFeature(const QByteArray &report, qint64 nowMicros)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    advance(nowMicros);
    appendBounded(&m_featureReports, report);
    trace("set feature " + report.left(8).toHex(' '));

    BootloaderResponse response;
    response.doneAtMicros = nowMicros + m_settings.timing.controlMicros;
    // Reports 3 and 4 are features, so SET_REPORT on them is accepted; the
    // bootloader has nothing to take from it.
    const int id = report.isEmpty() ? -1 : quint8(report.at(0));
    // An empty report has the ID -1 and stalls like an unknown one.
    if (id != kStatusReport && id != kDescriptionReport)
        response.outcome = BootloaderResponse::Outcome::Stalled;
    return response;
}

QByteArray BootloaderModel::takeInputReport()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_run.inputs.isEmpty() ? QByteArray() : m_run.inputs.takeFirst();
}

bool BootloaderModel::hasInputReport() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_run.inputs.isEmpty();
}

void BootloaderModel::clearInputReports()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_run.inputs.clear();
}

// Builds 14 bytes: flags, error, then address, space and board ID in four little-endian bytes
// each. A flag goes out at the very microsecond its work ends, which is also when a delayed erase
// error comes due, so a host that sees the erase finished sees its error too.
QByteArray BootloaderModel::statusLocked(qint64 nowMicros, quint8 extraFlags) const
{
    quint8 flags = extraFlags;
    if (nowMicros < m_run.eraseUntil)
        flags |= EraseRunning;
    if (nowMicros < m_run.programUntil)
        flags |= BlockProgramming;
    // The default 112 KiB reads as 0x0801C000 with the base and as 0x0001C000 without.
    const quint32 space = m_flash.size() + (m_settings.spaceWithBase ? kFlashBase : 0);
    return QByteArray(1, char(flags)) + char(m_run.error) + littleEndian(m_run.address) +
           littleEndian(space) + littleEndian(m_settings.boardId);
}

// Being const, it cannot call advance(), so it puts a due error into the copy it returns and
// leaves m_run as it is.
QByteArray BootloaderModel::status(qint64 nowMicros) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QByteArray bytes = statusLocked(nowMicros, 0);
    // A pending erase error is not stored yet when nobody has asked since.
    if (m_run.pendingErrorAt >= 0 && nowMicros >= m_run.pendingErrorAt)
        bytes[1] = char(m_run.pendingError);
    return bytes;
}

// status() takes the lock, so this must not hold it as well: the mutex is not recursive.
quint8 BootloaderModel::stateFlags(qint64 nowMicros) const
{
    return quint8(status(nowMicros).at(0));
}

quint8 BootloaderModel::errorCode(qint64 nowMicros) const
{
    return quint8(status(nowMicros).at(1));
}

quint32 BootloaderModel::address() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_run.address;
}

int BootloaderModel::storageErases() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_storageErases;
}

QByteArray BootloaderModel::flashContents() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flash.contents();
}

QVector<BootloaderFlash::Write> BootloaderModel::flashWrites() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flash.writes();
}

QList<QByteArray> BootloaderModel::outputReports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outputReports;
}

QList<QByteArray> BootloaderModel::featureReports() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_featureReports;
}

QList<int> BootloaderModel::bulkTransfers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bulkTransfers;
}

// Flash contents, the storage erase count and the bootloader's state stay.
void BootloaderModel::clearReceived()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outputReports.clear();
    m_featureReports.clear();
    m_bulkTransfers.clear();
    m_flash.clearWrites();
}

void BootloaderModel::setTraceObserver(std::function<void(const QByteArray &)> observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trace = std::move(observer);
}

// The observer runs with m_mutex held, so it must not call back into the model.
void BootloaderModel::trace(const QByteArray &text) const
{
    if (m_trace)
        m_trace(text);
}

// Address, error, end times, a half-filled bulk block and queued input reports are lost; settings,
// pending faults and logs stay. Callers must not expect anything they put into m_run to survive
// this call.
void BootloaderModel::leaveBus(BootloaderResponse::Departure departure,
                               BootloaderResponse *response)
{
    // The device restarts: whatever ran is gone, the flash stays.
    response->departure = departure;
    m_run = Run();
}
