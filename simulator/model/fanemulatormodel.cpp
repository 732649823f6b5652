/*
 * Plays a fan controller's firmware on a serial line: bytes go in through receive(), and timed
 * reply chunks come out. receive() cuts the bytes into lines, asks the fault plan which faults act
 * on each, lets answer() run the command against the record store, and has applyFaults() distort
 * and schedule the reply. A partial line, an overlong line being skipped and an open write session
 * carry over from one call to the next. Public methods take m_mutex, which is not recursive, so
 * the private helpers rely on the caller's lock and must not call public methods.
 */
#include "fanemulatormodel.h"

#include "fanprotocol.h"

#include <mutex>
#include <algorithm>
#include <cmath>

namespace {
// A long demo must not let the traffic log grow without bound.
constexpr int kMaxLoggedBytes = 1 << 20;
constexpr int kMaxLoggedCommands = 20000;

// Stricter than toInt(), which would also take a sign or surrounding blanks.
bool isDecimal(const QByteArray &text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool hasKind(const QVector<FanFault> &faults, FanFault::Kind kind)
{
    return std::any_of(faults.begin(), faults.end(),
                       [kind](const FanFault &f) { return f.kind == kind; });
}
} // namespace

FanEmulatorModel::FanEmulatorModel()
{
    // dutyLocked() reads this clock for the sweep, so it has to run before the first query.
    m_clock.start();
    m_store.factoryReset();
}

void FanEmulatorModel::setFirmwareVersion(const QString &version)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_version = version;
}

QString FanEmulatorModel::firmwareVersion() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_version;
}

QByteArray FanEmulatorModel::identification() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return identificationLocked();
}

QByteArray FanEmulatorModel::identificationLocked() const
{
    QByteArray text = "Vorlan2 Fan Emulator";
    if (!m_version.isEmpty())
        text += " fw " + m_version.toLatin1();
    return text + " sn " + m_serial.toLatin1();
}

void FanEmulatorModel::setSerialNumber(const QString &serial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serial = serial;
}

QString FanEmulatorModel::serialNumber() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serial;
}

// Without an explicit jitter, the default jitter-to-mean ratio is scaled to the new mean. The
// product is formed in 64 bits because two int values in microseconds can overflow 32 bits.
void FanEmulatorModel::setLatencyMicros(int mean, int jitter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (jitter < 0)
        jitter = mean <= 0 ? 0
                           : int(qint64(mean) * UsbLatency::kDefaultJitterMicros /
                                 UsbLatency::kDefaultMeanMicros);
    m_latency.setMeanMicros(mean, jitter);
}

int FanEmulatorModel::latencyMicros() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_latency.meanMicros();
}

void FanEmulatorModel::setLatencySeed(quint32 seed)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_latency.seed(seed);
}

void FanEmulatorModel::setFlashEraseMicros(int micros)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative time would pull the reply ahead of its latency, so it counts as zero.
    m_eraseMicros = std::max(0, micros);
}

void FanEmulatorModel::setDutyPercent(double duty)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clamping also keeps a fixed duty from going negative, which is the mark for sweep mode.
    m_fixedDuty = std::clamp(duty, 0.0, 100.0);
}

// Returns to sweep mode. The clock is not restarted, so the sweep continues at whatever phase the
// time since construction gives. At least 2 ms are needed: a period of 0 would divide by zero, and
// with 1 the phase would stay at 0.
void FanEmulatorModel::setDutySweep(int periodMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fixedDuty = -1.0;
    m_sweepPeriodMs = std::max(2, periodMs);
}

double FanEmulatorModel::dutyLocked() const
{
    if (m_fixedDuty >= 0.0)
        return m_fixedDuty;
    // The phase runs from 0 up to 1 within each period, and the duty rises in the first half and
    // falls in the second. With 40000 ms, 10000 ms gives phase 0.25 and 50 %, 20000 ms gives 100
    // %, and 30000 ms gives 50 % again.
    const double phase = double(m_clock.elapsed() % m_sweepPeriodMs) / m_sweepPeriodMs;
    return phase < 0.5 ? phase * 200.0 : (1.0 - phase) * 200.0;
}

double FanEmulatorModel::dutyPercent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return dutyLocked();
}

int FanEmulatorModel::currentSpeed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(std::lround(m_store.speedAt(dutyLocked())));
}

int FanEmulatorModel::maximumSpeed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(std::lround(m_store.maximumSpeed()));
}

int FanEmulatorModel::temperature() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return temperatureAt(dutyLocked());
}

int FanEmulatorModel::supplyMillivolts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return millivoltsAt(dutyLocked());
}

void FanEmulatorModel::setCurve(const QVector<CurvePoint> &points)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_store.setCurve(points);
}

void FanEmulatorModel::setFlags(int flags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_store.setFlags(flags);
}

int FanEmulatorModel::flags() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_store.flags();
}

QVector<FanRecord> FanEmulatorModel::storedRecords() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_store.records();
}

void FanEmulatorModel::factoryReset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_store.factoryReset();
}

// Faults stay in the order they were armed, which is also the order in which applyFaults() works
// through them.
void FanEmulatorModel::injectFault(const FanFault &fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.add(fault);
}

void FanEmulatorModel::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

// The copies show what is left: skip and count have already been reduced by the commands seen so
// far.
QVector<FanFault> FanEmulatorModel::pendingFaults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults.pending();
}

QByteArray FanEmulatorModel::receivedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_receivedBytes;
}

QList<QByteArray> FanEmulatorModel::receivedCommands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

void FanEmulatorModel::clearReceived()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_receivedBytes.clear();
    m_commands.clear();
}

void FanEmulatorModel::setCommandObserver(std::function<void(const QByteArray &)> observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

// Chunk times count from the arrival of this batch. A line may arrive spread over several calls,
// and one call may hold several lines, which are answered in order.
FanResponse FanEmulatorModel::receive(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_receivedBytes += bytes;
    // Drops the oldest bytes, so the log keeps the latest 1048576.
    if (m_receivedBytes.size() > kMaxLoggedBytes)
        m_receivedBytes.remove(0, m_receivedBytes.size() - kMaxLoggedBytes);

    FanResponse response;
    // Time of the last chunk scheduled so far. Later replies start no earlier, which keeps the
    // chunks in time order even when a sampled latency is shorter than the one before.
    qint64 cursor = 0;
    for (const char c : bytes) {
        if (c != '\n') {
            if (m_overflow)
                continue;
            // 128 characters fit, and a carriage return counts as one of them. The 129th discards
            // what was buffered, and the rest is skipped up to the line feed.
            if (m_line.size() >= kMaxLineLength) {
                m_overflow = true;
                m_line.clear();
                continue;
            }
            m_line += c;
            continue;
        }
        // This line feed ends an overlong line, which is neither logged nor counted against faults
        // nor answered.
        if (m_overflow) {
            m_overflow = false;
            continue;
        }
        QByteArray line = m_line;
        m_line.clear();
        if (line.endsWith('\r'))
            line.chop(1);
        // Also guards the at(0) calls below and in answer(), which need at least one character.
        if (line.isEmpty())
            continue;
        m_commands << line;
        if (m_commands.size() > kMaxLoggedCommands)
            m_commands.removeFirst();
        // Runs with m_mutex held, so the observer must not call back into this model or it would
        // deadlock.
        if (m_observer)
            m_observer(line);

        // Taken once per line, because taking uses up skip and count. Commands the firmware does
        // not know are counted too.
        const QVector<FanFault> faults = m_faults.take(line.at(0));
        // Checked before answer(), so the command that triggers the unplug changes nothing in the
        // store. Replies already scheduled still go out, and the remaining bytes of the batch are
        // not processed.
        if (hasKind(faults, FanFault::Unplug)) {
            response.departure = FanResponse::Departure::Unplugged;
            response.departureAtMicros = cursor;
            break;
        }
        const Reply reply = answer(line);
        // Comes before the silence check, since a restart has no reply line and would otherwise
        // look like an ignored command.
        if (reply.departure != FanResponse::Departure::Stays) {
            response.departure = reply.departure;
            response.departureAtMicros = std::max(cursor, m_latency.sampleMicros());
            break;
        }
        // A lost reply still leaves the command's effect behind, as on a real link.
        if (reply.silent || hasKind(faults, FanFault::NoReply))
            continue;
        QByteArray out = reply.line + '\n';
        // The erase time is added on top of the latency, so it delays this reply and, through
        // cursor, those after it.
        qint64 base = std::max(cursor, m_latency.sampleMicros()) + reply.extraMicros;
        applyFaults(faults, &out, &base, &response.chunks);
        // applyFaults() appends at least one chunk, so constLast() is valid here.
        cursor = response.chunks.constLast().atMicros;
    }
    // The device comes back without a half-received line or an open write session, so the host has
    // to send "W" again before any "K". Stored records, flags and armed faults stay as they are.
    if (response.departure != FanResponse::Departure::Stays) {
        m_line.clear();
        m_overflow = false;
        m_writing = false;
    }
    return response;
}

// Carries out one command and builds its reply without the line feed. The reply starts out silent,
// so a command that is malformed or not allowed at the moment goes unanswered unless a case calls
// say().
FanEmulatorModel::Reply FanEmulatorModel::answer(const QByteArray &line)
{
    Reply reply;
    const char letter = line.at(0);
    const QByteArray payload = line.mid(1);
    auto say = [&reply](const QByteArray &text) {
        reply.silent = false;
        reply.line = text;
    };

    switch (letter) {
    case 'I':
        if (payload.isEmpty())
            say('I' + identificationLocked());
        break;
    case 't':
    case 'R':
    case 'r':
        if (payload.isEmpty())
            say(statusReply(letter));
        break;
    case 'L':
        // At most three digits, so toInt() cannot overflow. The reply gives the flags as stored,
        // and the store keeps the two lowest bits: "L7" is answered with "L3".
        if (payload.isEmpty() || (isDecimal(payload) && payload.size() <= 3)) {
            if (!payload.isEmpty())
                m_store.setFlags(payload.toInt());
            say('L' + QByteArray::number(m_store.flags()));
        }
        break;
    case 'W':
        if (payload.isEmpty()) {
            // The old curve is gone from here on, even if no record follows. The session stays
            // open until "A", a factory reset or a departure.
            m_store.erase();
            m_writing = true;
            say("W");
            reply.extraMicros = m_eraseMicros;
        }
        break;
    case 'K':
        // Outside a write session the payload is not even parsed. A record that the store refuses
        // gets no reply, while an accepted one is confirmed by its two index characters.
        if (m_writing && m_store.store(payload))
            say('K' + payload.left(2));
        break;
    case 'A':
        if (payload.isEmpty() && m_writing) {
            m_writing = false;
            say("A");
        }
        break;
    case 'k':
        if (payload.size() == 2)
            say(recordReply(payload));
        break;
    case 'E':
        if (payload == FanProtocol::kFactoryResetCode) {
            // Also ends an open write session, so later "K" lines are ignored until the next "W".
            m_store.factoryReset();
            m_writing = false;
            say(line);
            reply.extraMicros = m_eraseMicros;
        }
        break;
    case 'D':
        if (payload.isEmpty())
            reply.departure = FanResponse::Departure::RestartBootloader;
        break;
    default:
        // A conservative firmware ignores what it does not know.
        break;
    }
    return reply;
}

int FanEmulatorModel::temperatureAt(double duty)
{
    // The board warms up a little as the emulated fan is driven harder, and its
    // supply sags a little under the load.
    return 31 + int(duty / 12.5);
}

int FanEmulatorModel::millivoltsAt(double duty)
{
    // Falls by 3 mV per percent of duty: 12050 at 0 %, 11900 at 50 % and 11750 at 100 %.
    return 12050 - int(duty * 3.0);
}

QByteArray FanEmulatorModel::statusReply(char letter) const
{
    // Read once, so that the temperature and the voltage in one "t" reply belong to the same
    // moment of the sweep.
    const double duty = dutyLocked();
    switch (letter) {
    case 't':
        return 't' + QByteArray::number(temperatureAt(duty)) + ',' +
               QByteArray::number(millivoltsAt(duty));
    case 'R':
        return 'R' + QByteArray::number(qint64(std::lround(m_store.maximumSpeed())));
    default:
        return 'r' + QByteArray::number(qint64(std::lround(m_store.speedAt(duty))));
    }
}

QByteArray FanEmulatorModel::recordReply(const QByteArray &indexText) const
{
    bool ok = false;
    // The index is hexadecimal, so "0a" asks for record 10. Text that is not a number and an index
    // without a record both get "kxx".
    const int index = indexText.toInt(&ok, 16);
    const FanRecord *record = ok ? m_store.record(index) : nullptr;
    return record ? 'k' + record->text : QByteArray("kxx");
}

// Expects *line to end in its line feed, and appends the finished chunks. Within each pass the
// faults act in arming order, each on the result of the one before.
void FanEmulatorModel::applyFaults(const QVector<FanFault> &faults, QByteArray *line, qint64 *base,
                                   QVector<FanResponse::Chunk> *chunks)
{
    // The reply's content first, then its framing, then its timing.
    for (const FanFault &fault : faults) {
        // Worked out anew for each fault, since an earlier one may have changed the line. "kxx"
        // has no semicolon, so the record faults replace it with a made-up line.
        const bool isRecord = line->startsWith('k') && line->contains(';');
        if (fault.kind == FanFault::WrongLetter && !fault.bytes.isEmpty()) {
            *line = fault.bytes + line->mid(1);
        } else if (fault.kind == FanFault::BadRecord && line->startsWith('k')) {
            if (isRecord)
                *line = line->left(line->lastIndexOf(';')) + '\n';
            else
                *line = "k00;1\n";
        } else if (fault.kind == FanFault::WrongIndexRecord && line->startsWith('k')) {
            if (isRecord) {
                // The index is raised in hexadecimal and padded to two digits: "k09" becomes
                // "k0a", and "k0f" becomes "k10".
                const int index = line->mid(1, 2).toInt(nullptr, 16) + 1;
                *line = 'k' + QByteArray::number(index, 16).rightJustified(2, '0') + line->mid(3);
            } else {
                *line = "kff;0;0.000000;0.000000;0.000000;0.000000\n";
            }
        }
    }
    int pieces = 1;
    qint64 gap = 0;
    for (const FanFault &fault : faults) {
        switch (fault.kind) {
        case FanFault::CarriageReturn:
            // Goes in front of the final line feed. The faults that add bytes do so at the front,
            // so the line feed stays last.
            line->insert(line->size() - 1, '\r');
            break;
        case FanFault::ExtraEmptyLines:
            line->prepend(QByteArray(std::max(1, fault.pieces), '\n'));
            break;
        case FanFault::Garbage:
            line->prepend(fault.bytes);
            break;
        case FanFault::LateReply:
            *base += fault.micros;
            break;
        case FanFault::SplitReply:
            // No more pieces than bytes, so no chunk is empty. Faults handled later in this loop
            // can only lengthen the line, so the limit still holds.
            pieces = std::clamp(fault.pieces, 1, int(line->size()));
            gap = fault.micros;
            break;
        default:
            break;
        }
    }
    const int size = line->size();
    for (int i = 0; i < pieces; ++i) {
        // Neighbouring pieces share a boundary, so no byte is lost or sent twice. Ten bytes in
        // three pieces give the ranges 0-3, 3-6 and 6-10.
        const int from = size * i / pieces;
        const int to = size * (i + 1) / pieces;
        chunks->append({*base + gap * i, line->mid(from, to - from)});
    }
}
