// libFuzzer target for the package readers: every input is offered to the
// firmware package reader and to the data package reader, as a file would be.
//
// The seeds in corpus/packages were made with the packing tool:
//   vorlan2-dfupack firmware --board 0x1234ABCD --text "fw 3.3Z" --random-image 256 -o fw_valid.dfu
//   vorlan2-dfupack firmware --board 0x1234ABCD --random-image 4 -o fw_16_bytes.dfu
//   vorlan2-dfupack firmware --board 0x1234ABCD --text abcd --unpadded-text --random-image 8 \
//       -o fw_text_l6_padded.dfu
//   vorlan2-dfupack data --text cal --entry 0x100:random:100 --entry 0x200:random:50 \
//       -o data_current.dfu
//   vorlan2-dfupack data --early --text early --entry 0x0800F000:random:64 -o data_early.dfu

#include "datapackagecodec.h"
#include "firmwarepackagecodec.h"

#include <QBuffer>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

// A broken promise of the readers is a finding, like a crash.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

void fuzzFirmwarePackage(QBuffer &device, qint64 size)
{
    const FirmwarePackageCodec::Header header = FirmwarePackageCodec::readHeader(device);
    const FirmwarePackageCodec::Body body = FirmwarePackageCodec::readText(device, header);
    if (body.error != FirmwarePackageCodec::Error::None)
        return;
    // What flashing relies on: an image that is not empty, running to the end
    // of the file, with the device standing at its first byte.
    require(body.imageSize > 0);
    require(body.imageStart + body.imageSize == size);
    require(device.pos() == body.imageStart);
    require(!body.text.contains(QChar(0)));

    // The writer's package for what was read reads back the same, unless it
    // comes out under 16 bytes: an image of up to three bytes whose text
    // decoded to nothing, where the original's text and padding made up the
    // length.
    QByteArray rebuilt =
        FirmwarePackageCodec::build(header.boardId, body.text, device.read(body.imageSize));
    QBuffer again(&rebuilt);
    again.open(QIODevice::ReadOnly);
    const FirmwarePackageCodec::Header header2 = FirmwarePackageCodec::readHeader(again);
    const FirmwarePackageCodec::Body body2 = FirmwarePackageCodec::readText(again, header2);
    if (rebuilt.size() < FirmwarePackageCodec::kMinSize) {
        require(body2.error == FirmwarePackageCodec::Error::TooShort);
        return;
    }
    require(body2.error == FirmwarePackageCodec::Error::None);
    require(header2.boardId == header.boardId);
    require(body2.text == body.text);
    require(body2.imageSize == body.imageSize);
}

void fuzzDataPackage(QBuffer &device, qint64 size)
{
    const DataPackageCodec::Content content = DataPackageCodec::read(device);
    if (content.error != DataPackageCodec::Error::None) {
        require(content.entries.isEmpty());
        return;
    }
    require(!content.entries.isEmpty());
    for (const DataPackageEntry &entry : content.entries)
        require(qint64(entry.offset) + entry.length <= size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(INT_MAX))
        return 0;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    fuzzFirmwarePackage(device, qint64(size));
    fuzzDataPackage(device, qint64(size));
    return 0;
}
