#include "statusseries.h"

#include "wholefile.h"

#include <algorithm>
#include <cstdlib>

StatusSeries::StatusSeries(int capacity) : m_capacity(std::max(1, capacity)) {}

const StatusSeries::Poll &StatusSeries::at(int index) const
{
    return m_ring.at(slot(index));
}

void StatusSeries::append(const Poll &poll)
{
    // Strictly within the last day.
    dropUpTo(poll.msecs - kMaxAgeMs);
    if (m_size < m_ring.size()) {
        m_ring[slot(m_size)] = poll;
        ++m_size;
        return;
    }
    if (m_ring.size() < m_capacity) {
        // Room to grow: the oldest first again, so that the new poll goes
        // at the end.
        std::rotate(m_ring.begin(), m_ring.begin() + m_first, m_ring.end());
        m_first = 0;
        m_ring.append(poll);
        ++m_size;
        return;
    }
    m_ring[m_first] = poll;
    m_first = (m_first + 1) % m_ring.size();
}

void StatusSeries::appendGap(qint64 msecs, Kind kind, const QString &device)
{
    // A gap after a gap says nothing new; the first one tells when it began.
    if (m_size > 0 && last().kind != Reading)
        return;
    Poll gap;
    gap.msecs = msecs;
    gap.kind = kind;
    gap.device = device;
    append(gap);
}

void StatusSeries::clear()
{
    m_ring.clear();
    m_first = 0;
    m_size = 0;
}

void StatusSeries::dropUpTo(qint64 msecs)
{
    while (m_size > 0 && m_ring.at(m_first).msecs <= msecs) {
        m_ring[m_first] = Poll();
        m_first = (m_first + 1) % m_ring.size();
        --m_size;
    }
}

const StatusSeries::Poll *StatusSeries::lastReading() const
{
    for (int i = m_size - 1; i >= 0; --i) {
        if (at(i).kind == Reading)
            return &at(i);
    }
    return nullptr;
}

bool StatusSeries::joinsPrevious(int index) const
{
    if (index <= 0 || index >= m_size)
        return false;
    const Poll &previous = at(index - 1);
    const Poll &current = at(index);
    const qint64 spacing = current.msecs - previous.msecs;
    return previous.kind == Reading && current.kind == Reading && spacing >= 0 &&
           spacing <= m_maxSpacingMs;
}

int StatusSeries::firstAtOrAfter(qint64 msecs) const
{
    // From the newest back: the chart looks at the last hour of a day.
    int index = m_size;
    while (index > 0 && at(index - 1).msecs >= msecs)
        --index;
    return index;
}

QString StatusSeries::isoTime(qint64 msecs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs);
    // As an offset, also "+00:00" (Qt writes "Z" for an offset of 0): every
    // line carries the offset it was recorded at, also across a change to
    // summer time.
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QLatin1Char(offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray StatusSeries::csvHeader()
{
    return QByteArrayLiteral("time,device,current_rpm,max_rpm,temperature_c,voltage_v,status\n");
}

QByteArray StatusSeries::csvLine(const Poll &poll)
{
    QByteArray line = isoTime(poll.msecs).toLatin1();
    line += ',';
    // A device name is a port name or a serial number; a comma or a quote in
    // it would shift the columns, so it is quoted as CSV quotes.
    QByteArray device = poll.device.toUtf8();
    if (device.contains(',') || device.contains('"') || device.contains('\n') ||
        device.contains('\r'))
        device = '"' + device.replace('"', "\"\"") + '"';
    line += device;
    line += ',';
    if (poll.kind == Reading && poll.hasCurrent)
        line += QByteArray::number(poll.currentRpm);
    line += ',';
    if (poll.kind == Reading && poll.hasMax)
        line += QByteArray::number(poll.maxRpm);
    line += ',';
    if (poll.kind == Reading && poll.hasBoard) {
        line += QByteArray::number(poll.degrees);
        line += ',';
        line += QByteArray::number(poll.millivolts / 1000.0, 'f', 3);
    } else {
        line += ',';
    }
    line += ',';
    switch (poll.kind) {
    case Reading:
        line += "ok";
        break;
    case Silent:
        line += "silent";
        break;
    case Disconnected:
        line += "disconnected";
        break;
    }
    line += '\n';
    return line;
}

QByteArray StatusSeries::toCsv() const
{
    QByteArray text = csvHeader();
    for (int i = 0; i < m_size; ++i)
        text += csvLine(at(i));
    return text;
}

bool StatusSeries::writeCsv(const QString &path, QString *error) const
{
    return writeWholeFile(path, toCsv(), error);
}
