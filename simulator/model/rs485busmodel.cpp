/*
 * Plays out the shared serial line in simulated time: callers pass each moment in as microseconds.
 * fromHost() works out when each byte has crossed, rebuilds frames and gives them to dispatch(),
 * which lets the addressed devices hear them and passes their answers to transmit(). The encoded
 * bytes then go through putOnWire() into a queue of transmissions, which toHost() empties as the
 * caller's clock moves on. The private helpers expect the mutex to be held already, since it is
 * not recursive.
 */
#include "rs485busmodel.h"

#include "uartframecodec.h"

#include <mutex>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// A long demo must not let the frame log grow without bound.
constexpr int kMaxLoggedFrames = 20000;
// A UART receiver samples each bit in its middle: within about 2 % the
// rates still agree.
constexpr int kRateTolerancePercent = 2;
// Line noise before a reply holds no frame marker.
constexpr char kNoise[] = {char(0xA5), char(0x5A)};
// Pieces of a split reply: the device's transmitter stalls this long between them.
constexpr double kSplitGapMicros = 20000;
} // namespace

Rs485BusModel::Rs485BusModel() = default;
Rs485BusModel::~Rs485BusModel() = default;

UartBootloaderModel &Rs485BusModel::addBootloader(quint8 address)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Each model sits behind its own pointer, so the returned reference survives growth of the
    // vector. No member removes a device, so it lasts as long as the bus.
    m_devices.push_back(std::make_unique<UartBootloaderModel>(address));
    return *m_devices.back();
}

UartBootloaderModel *Rs485BusModel::bootloader(quint8 address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto &device : m_devices) {
        if (device->address() == address)
            return device.get();
    }
    return nullptr;
}

QList<UartBootloaderModel *> Rs485BusModel::bootloaders() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<UartBootloaderModel *> all;
    for (const auto &device : m_devices)
        all << device.get();
    return all;
}

bool Rs485BusModel::injectFault(const QString &text, QString *error)
{
    // Without a slash indexOf() gives -1, so mid(0) parses the whole text. "5/silent:status@2"
    // splits into address 5 and the fault "silent:status@2".
    const int slash = text.indexOf(QLatin1Char('/'));
    QString why;
    const UartBootloaderFault fault = UartBootloaderFault::parse(text.mid(slash + 1), &why);
    bool addressOk = true;
    const uint address = slash < 0 ? 0 : text.left(slash).toUInt(&addressOk, 0);
    if (why.isEmpty() && (!addressOk || address > 255))
        why = QStringLiteral("bad address in fault \"%1\"").arg(text);
    int hit = 0;
    if (why.isEmpty()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto &device : m_devices) {
            if (slash < 0 || device->address() == address) {
                device->injectFault(fault);
                ++hit;
            }
        }
        if (hit == 0)
            why = QStringLiteral("no device for the fault \"%1\"").arg(text);
    }
    if (error)
        *error = why;
    return why.isEmpty();
}

void Rs485BusModel::setBaud(int baud)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // At least 1, because byteMicros() divides by it. Transmissions store only their start and
    // bytes, so a new rate also moves the end of those already queued.
    m_baud = std::max(1, baud);
}

int Rs485BusModel::baud() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_baud;
}

double Rs485BusModel::byteMicros() const
{
    // Takes no lock, as the callers hold it. At 115200 baud a byte lasts 10 * 1e6 / 115200, about
    // 86.8 microseconds.
    return kBitsPerByte * 1e6 / m_baud;
}

double Rs485BusModel::wireMicros(qint64 bytes) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return double(bytes) * byteMicros();
}

double Rs485BusModel::endOf(const Transmission &t) const
{
    return t.startMicros + t.bytes.size() * byteMicros();
}

void Rs485BusModel::fromHost(const QByteArray &bytes, qint64 nowMicros, int hostBaud)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int rate = hostBaud > 0 ? hostBaud : m_baud;
    // At 115200 baud a difference of up to 2304 passes, so 112896 to 117504 counts as the same
    // rate.
    const bool understood = std::abs(rate - m_baud) * 100 <= m_baud * kRateTolerancePercent;
    const double perByte = kBitsPerByte * 1e6 / rate;
    // Bytes handed over while earlier ones are still crossing queue up behind them. Garbled bytes
    // occupy the line too, so this comes before the early return.
    const double start = std::max(double(nowMicros), m_hostLineFreeAt);
    m_hostLineFreeAt = start + bytes.size() * perByte;
    m_bytesFromHost += bytes.size();
    if (!understood) {
        m_garbled += bytes.size();
        trace(QByteArray::number(bytes.size()) + " bytes at " + QByteArray::number(rate) +
              " baud, the bus runs at " + QByteArray::number(m_baud));
        return;
    }
    // Byte by byte, so that each frame reaches the devices when its own last
    // byte has crossed.
    for (int i = 0; i < bytes.size(); ++i) {
        const QVector<UARTMessage> frames = m_receiver.feed(bytes.mid(i, 1));
        // Byte i has crossed after i + 1 byte times. Rounding up keeps a device from hearing a
        // frame too early: ten bytes from time 0 at 115200 baud end at 868.06 and arrive at 869.
        const qint64 arrival = qint64(std::ceil(start + (i + 1) * perByte));
        for (const UARTMessage &frame : frames)
            dispatch(frame, arrival);
    }
}

void Rs485BusModel::dispatch(const UARTMessage &frame, qint64 atMicros)
{
    m_hostFrames.append(frame);
    if (m_hostFrames.size() > kMaxLoggedFrames)
        m_hostFrames.removeFirst();
    trace("host -> " + QByteArray::number(frame.address) + ": " + frame.payload.left(8).toHex(' ') +
          (frame.payload.size() > 8 ? " ..." : ""));
    const bool broadcast = frame.address == UARTMessage::kBroadcast;
    // The loop goes on after a match, so that two devices at one address both answer. hear() takes
    // the device's mutex while the bus's is held; locking them the other way round could deadlock.
    for (const auto &device : m_devices) {
        if (!broadcast && device->address() != frame.address)
            continue;
        const UartBootloaderModel::Reply reply =
            device->hear(frame.payload, broadcast, atMicros, m_baud);
        if (reply.sent)
            transmit(reply);
    }
}

void Rs485BusModel::transmit(const UartBootloaderModel::Reply &reply)
{
    QByteArray frame = UARTFrameCodec::encode(reply.address, reply.payload);
    int pieces = 1;
    for (const UartBootloaderFault &fault : reply.wireFaults) {
        // The last byte goes up by one, wrapping from 0xFF to 0x00. Noise is put in front, so the
        // order of the two faults does not matter.
        if (fault.kind == UartBootloaderFault::BadChecksum) {
            frame[frame.size() - 1] = char(frame.at(frame.size() - 1) + 1);
        } else if (fault.kind == UartBootloaderFault::Stray) {
            QByteArray noise;
            for (int i = 0; i < fault.value; ++i)
                noise.append(kNoise[i % 2]);
            frame.prepend(noise);
        } else if (fault.kind == UartBootloaderFault::Split) {
            pieces = std::max(pieces, fault.value);
        }
    }
    trace(QByteArray::number(reply.address) +
          " -> host: " + QByteArray::number(reply.payload.size()) + " bytes");
    // Rounded up so that no bytes are left over: 20 bytes in 3 pieces go out as 7, 7 and 6. A
    // short frame can make fewer pieces than asked: 9 bytes in 6 give five.
    const int pieceBytes = (frame.size() + pieces - 1) / pieces;
    double start = double(reply.atMicros);
    for (int offset = 0; offset < frame.size(); offset += pieceBytes) {
        const QByteArray piece = frame.mid(offset, pieceBytes);
        putOnWire(start, piece);
        start += piece.size() * byteMicros() + kSplitGapMicros;
    }
}

void Rs485BusModel::putOnWire(double startMicros, const QByteArray &bytes)
{
    Transmission incoming{startMicros, bytes};
    // A merged stream can reach a third transmission that neither part touched, so the search
    // starts over until nothing overlaps. Each round takes one entry out of the queue, which ends
    // the loop.
    for (;;) {
        const auto overlapping =
            std::find_if(m_onWire.begin(), m_onWire.end(), [&](const Transmission &t) {
                return t.startMicros < endOf(incoming) && incoming.startMicros < endOf(t);
            });
        if (overlapping == m_onWire.end())
            break;
        // Both talk at once: one stream from the earlier start to the later
        // end, each byte the AND of what was driven during it.
        const Transmission other = *overlapping;
        m_onWire.erase(overlapping);
        ++m_collisions;
        const double start = std::min(incoming.startMicros, other.startMicros);
        const double end = std::max(endOf(incoming), endOf(other));
        // 0xFF leaves the first byte ANDed into it unchanged. Two 4-byte replies that start two
        // byte times apart give 6 bytes: the parts go in at offsets 0 and 2, and bytes 2 and 3 are
        // mixed.
        QByteArray merged(int(std::lround((end - start) / byteMicros())), char(0xFF));
        const Transmission *const parts[] = {&incoming, &other};
        for (const Transmission *part : parts) {
            const int offset = int(std::lround((part->startMicros - start) / byteMicros()));
            for (int i = 0; i < part->bytes.size() && offset + i < merged.size(); ++i)
                merged[offset + i] = char(merged.at(offset + i) & part->bytes.at(i));
        }
        incoming = Transmission{start, merged};
        trace("collision");
    }
    // Entries do not overlap by now, so order by start is also order by end. toHost() and
    // nextToHostMicros() rely on this when they look only at the front.
    const auto at =
        std::upper_bound(m_onWire.begin(), m_onWire.end(), incoming.startMicros,
                         [](double start, const Transmission &t) { return start < t.startMicros; });
    m_onWire.insert(at, incoming);
}

QByteArray Rs485BusModel::toHost(qint64 nowMicros)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QByteArray due;
    while (!m_onWire.empty() && endOf(m_onWire.front()) <= double(nowMicros)) {
        due.append(m_onWire.front().bytes);
        m_onWire.erase(m_onWire.begin());
    }
    m_bytesToHost += due.size();
    return due;
}

qint64 Rs485BusModel::nextToHostMicros() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_onWire.empty())
        return -1;
    // Rounded up, so that toHost() called at this time does return the bytes.
    return qint64(std::ceil(endOf(m_onWire.front())));
}

void Rs485BusModel::resetLine()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A half-received request goes too, or its bytes would run into the first ones after a
    // reconnect. Device state, logs and counters stay.
    m_onWire.clear();
    m_receiver.clear();
    m_hostLineFreeAt = 0;
}

QList<UARTMessage> Rs485BusModel::hostFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hostFrames;
}

qint64 Rs485BusModel::bytesFromHost() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytesFromHost;
}

qint64 Rs485BusModel::bytesToHost() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytesToHost;
}

qint64 Rs485BusModel::garbledBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_garbled;
}

int Rs485BusModel::collisions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_collisions;
}

void Rs485BusModel::clearTraffic()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hostFrames.clear();
    m_bytesFromHost = 0;
    m_bytesToHost = 0;
    m_garbled = 0;
    m_collisions = 0;
}

void Rs485BusModel::setTraceObserver(std::function<void(const QByteArray &)> observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trace = std::move(observer);
}

void Rs485BusModel::trace(const QByteArray &text) const
{
    // Runs with the bus mutex held, so an observer that calls a locking member of the bus would
    // deadlock.
    if (m_trace)
        m_trace(text);
}
