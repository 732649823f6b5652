// libFuzzer target for the RS-485 frame receiver: every input is a byte
// stream off the line, fed whole and in pieces, as the host (any length) and
// as a device (at most 249 bytes) would receive it.
//
// Input: the first byte picks the piece size (1 to 64 bytes by its low six
// bits, then the receiver's limit by bit 6); the rest is the stream. The
// seeds in corpus/uartframes are streams the lab's bus produces: a status
// reply, a scan with two replies, a reply after noise, a reply with a bad
// checksum followed by a good one, the host's sync pattern before a request,
// a frame of the longest payload, and a lone marker at the end.

#include "uartframecodec.h"
#include "uartframereceiver.h"
#include "uartmessage.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

// A broken promise of the receiver is a finding, like a crash.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr int kDeviceLimit = 249;

QVector<UARTMessage> feedInPieces(const QByteArray &stream, int piece, int limit)
{
    UARTFrameReceiver receiver(limit);
    QVector<UARTMessage> frames;
    for (int at = 0; at < stream.size(); at += piece) {
        frames += receiver.feed(stream.mid(at, piece));
        // Never more than one incomplete frame waits.
        require(receiver.buffered() < UARTFrameCodec::kOverhead + limit);
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > size_t(INT_MAX))
        return 0;
    const int piece = 1 + (data[0] & 0x3F);
    const int limit = (data[0] & 0x40) ? kDeviceLimit : UARTFrameCodec::kMaxPayload;
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));

    UARTFrameReceiver whole(limit);
    const QVector<UARTMessage> frames = whole.feed(stream);
    require(whole.buffered() < UARTFrameCodec::kOverhead + limit);

    // Every frame stands in the stream as the codec writes it, in order.
    int from = 0;
    for (const UARTMessage &frame : frames) {
        require(frame.payload.size() <= limit);
        const QByteArray encoded = UARTFrameCodec::encode(frame.address, frame.payload);
        const int at = stream.indexOf(encoded, from);
        require(at >= from);
        from = at + encoded.size();
    }

    // How the bytes are cut into reads changes nothing.
    require(feedInPieces(stream, piece, limit) == frames);

    // Noise without a marker never hides a frame that follows it.
    QByteArray noise = stream;
    noise.replace(char(UARTFrameCodec::kMarker), "");
    const QByteArray payload = stream.left(limit);
    UARTFrameReceiver clean(limit);
    const QVector<UARTMessage> found =
        clean.feed(noise + UARTFrameCodec::encode(quint8(size), payload));
    require(found.size() == 1 && found[0].address == quint8(size) && found[0].payload == payload);
    require(clean.buffered() == 0);
    return 0;
}
