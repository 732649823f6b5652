#include "linebuffer.h"

void LineBuffer::append(const QByteArray &bytes)
{
    int from = 0;
    if (m_discarding) {
        const int lf = bytes.indexOf('\n');
        if (lf < 0)
            return;
        m_discarding = false;
        from = lf + 1;
    }
    compact();
    m_buffer.append(bytes.constData() + from, bytes.size() - from);

    // Only the unterminated tail can keep growing; complete lines are bounded
    // by the chunk that brought them and are dropped in takeLine if too long.
    // compact() has moved the first byte not handed out to the front, so
    // without a line feed the tail is the whole buffer.
    const int tailStart = m_buffer.lastIndexOf('\n') + 1;
    if (m_buffer.size() - tailStart > kMaxLineLength) {
        m_buffer.truncate(tailStart);
        m_discarding = true;
    }
}

bool LineBuffer::takeLine(QByteArray *line)
{
    for (;;) {
        const int lf = m_buffer.indexOf('\n', m_scan);
        if (lf < 0) {
            compact();
            return false;
        }
        const int start = m_scan;
        m_scan = lf + 1;
        if (lf - start > kMaxLineLength)
            continue;
        *line = m_buffer.mid(start, lf - start);
        if (m_scan == m_buffer.size())
            compact();
        return true;
    }
}

void LineBuffer::clear()
{
    m_buffer.clear();
    m_scan = 0;
    m_discarding = false;
}

void LineBuffer::compact()
{
    if (m_scan == 0)
        return;
    m_buffer.remove(0, m_scan);
    m_scan = 0;
}
