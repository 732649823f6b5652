// The bootloaders' replies as the host reads them, on any payload: the USB
// status record and description, the UART status, description and identity,
// each with what its result promises.
#include "fuzzcheck.h"
#include "uartbootloadercodec.h"
#include "usbbootloadercodec.h"

#include <QByteArray>
#include <QtEndian>

#include <cstddef>
#include <cstdint>

namespace {
// Runs one payload through the reply parsers of both bootloader codecs, the USB ones first and
// then the UART ones, and compares what they return with the payload's own bytes. A status struct
// is given a marker value before parsing, so a parser that refuses a record but still writes to
// that field is noticed. Descriptions and identities are turned back into Latin-1 and must equal a
// stretch of the payload. The two checks share nothing but the input bytes.
void checkUsb(const QByteArray &payload)
{
    DFUStatus status;
    status.flags = 0xA5;
    const bool ok = UsbBootloaderCodec::parseStatus(payload, &status);
    fuzzCheck(ok == (payload.size() >= UsbBootloaderCodec::kStatusSize),
              "a status record is any 14 bytes or more");
    if (ok) {
        fuzzCheck(status.flags == quint8(payload.at(0)), "flags are the first byte");
        fuzzCheck(status.errorCode == quint8(payload.at(1)), "the error code is the second");
        const quint32 raw = qFromLittleEndian<quint32>(payload.constData() + 6);
        // The comparison is strict: a raw value of kFlashBase + 0x100 becomes 0x100, while one
        // equal to kFlashBase stays as it is and does not become 0.
        fuzzCheck(status.space == (raw > kFlashBase ? raw - kFlashBase : raw),
                  "a space above the flash base is taken as an end address");
        fuzzCheck(status.boardId == qFromLittleEndian<quint32>(payload.constData() + 10),
                  "the board follows the space");
    } else {
        fuzzCheck(status.flags == 0xA5, "a refused record leaves the status alone");
    }
    const QString description = UsbBootloaderCodec::parseDescription(payload);
    fuzzCheck(description.size() <= UsbBootloaderCodec::kDescriptionSize,
              "a description is at most 32 characters");
    fuzzCheck(!description.contains(QChar(0)), "a description ends at its zero byte");
    // Holds only if every byte became one Latin-1 character; left() stops at the payload's end, so
    // a text longer than the payload would differ too.
    fuzzCheck(description.toLatin1() == payload.left(description.size()),
              "the description is the payload's first bytes");
}

void checkUart(const QByteArray &payload)
{
    DFUStatus status;
    status.boardId = 0x12345678;
    const bool ok = UartBootloaderCodec::parseStatus(payload, &status);
    fuzzCheck(ok == (payload.size() == UartBootloaderCodec::kStatusSize),
              "a status reply is exactly 15 bytes");
    if (!ok)
        fuzzCheck(status.boardId == 0x12345678, "a refused reply leaves the status alone");

    const QString identity = UartBootloaderCodec::parseIdentity(payload);
    fuzzCheck(!identity.contains(QChar(0)), "an identity ends at its zero byte");
    fuzzCheck(identity.toLatin1() == payload.left(identity.size()),
              "the identity is the payload's first bytes");
    const QString description = UartBootloaderCodec::parseDescription(payload);
    // qMax covers the empty payload, where the bound becomes 1 and just an empty description
    // passes; 15 bytes allow at most 14 characters.
    fuzzCheck(description.size() < qMax(1, payload.size()),
              "a description leaves out the reply's first byte");
    fuzzCheck(description.toLatin1() == payload.mid(1, description.size()),
              "the description follows the first byte");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), int(size));
    checkUsb(payload);
    checkUart(payload);
    return 0;
}
