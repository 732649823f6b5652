#pragma once

#include <QByteArray>

// Cuts the bytes received from the device into LF-terminated lines.
//
// The LF is not part of a line and nothing else is stripped (a CR before the LF
// stays). Empty lines are returned like any other line; the caller ignores them.
// Lines are handed out one at a time because the caller may close the link
// between two lines and then drop the rest with clear().
//
// No reply of the device comes near kMaxLineLength bytes. A port that delivers
// bytes without line feeds (wrong device, wrong line speed) must not make the
// buffer grow without bound, so a line longer than that is discarded as a
// whole: its unterminated part is dropped as soon as it exceeds the limit, and
// whatever follows up to and including its LF is dropped as well, so the tail of
// such a line is never taken for a reply.
class LineBuffer
{
public:
    static constexpr int kMaxLineLength = 4096;

    void append(const QByteArray &bytes);

    // Takes the next complete line into *line and returns true, or returns
    // false (and leaves *line alone) when no complete line is buffered.
    bool takeLine(QByteArray *line);

    void clear();

    // Bytes held that have not been handed out yet.
    int pendingSize() const { return m_buffer.size() - m_scan; }

private:
    void compact();

    QByteArray m_buffer;
    int m_scan = 0;            // start of the first byte not yet handed out
    bool m_discarding = false; // inside an overlong line whose LF has not come yet
};
