// USB string descriptors as a device answers GET_DESCRIPTOR(STRING).
#include "fuzzcheck.h"
#include "usbstringdescriptor.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), int(size));
    QString text = QStringLiteral("not cleared");
    const bool ok = UsbStringDescriptor::decode(reply, &text);
    if (!ok)
        fuzzCheck(text.isEmpty(), "a refused descriptor gives no text");
    // The length byte bounds the text: never more units than its bytes.
    const int length = size == 0 ? 0 : qMin(int(size), int(data[0]));
    fuzzCheck(text.size() <= qMax(0, length - 2), "no text beyond the descriptor");
    return 0;
}
