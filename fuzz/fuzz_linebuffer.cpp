// The line framing on any byte stream, cut into chunks of any size: the lines
// it hands out must be the ones cut from the whole stream at once.
#include "fuzzcheck.h"
#include "linebuffer.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes seed the chunk sizes, the rest is the stream.
    quint32 seed = quint32(data[0]) | quint32(data[1]) << 8;
    const QByteArray stream(reinterpret_cast<const char *>(data + 2), int(size - 2));

    LineBuffer buffer;
    QList<QByteArray> lines;
    for (int at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        // Mostly a few bytes, as a serial port delivers them; now and then
        // more than a line may hold.
        const quint32 r = seed >> 8;
        const int chunk = 1 + int(r % 8 == 0 ? (r >> 3) % 6000 : (r >> 3) % 64);
        buffer.append(stream.mid(at, chunk));
        at += chunk;
        QByteArray line;
        while (buffer.takeLine(&line))
            lines.append(line);
        fuzzCheck(buffer.pendingSize() <= LineBuffer::kMaxLineLength, "held bytes stay bounded");
    }

    // Every complete line of at most kMaxLineLength bytes, in order.
    QList<QByteArray> expected;
    int start = 0;
    for (int lf = stream.indexOf('\n'); lf >= 0; lf = stream.indexOf('\n', start)) {
        if (lf - start <= LineBuffer::kMaxLineLength)
            expected.append(stream.mid(start, lf - start));
        start = lf + 1;
    }
    fuzzCheck(lines == expected, "the lines are those of the whole stream");
    return 0;
}
