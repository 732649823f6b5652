#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

// The status polls of a fan emulator over time, as the status page charts
// them and the command line records them: a ring that keeps at most a day of
// polls (the oldest go first), with the moments the device fell silent or
// went away kept as gaps, so that no line is ever drawn across them.
//
// The CSV text is the one format for a recording, in the window and from the
// command line: a header, then one line per poll or gap, the time in ISO 8601
// with its offset from UTC.
class StatusSeries
{
public:
    enum Kind : quint8
    {
        Reading,      // a poll that was answered
        Silent,       // the device stopped answering
        Disconnected, // the link was lost or closed
    };

    // One poll, or one gap. A reading that did not parse stays unset: the
    // device's "R 12x" is no 12 rpm.
    struct Poll
    {
        qint64 msecs = 0; // since the epoch, UTC
        Kind kind = Reading;
        bool hasCurrent = false;
        bool hasMax = false;
        bool hasBoard = false;
        quint32 currentRpm = 0;
        quint32 maxRpm = 0;
        quint32 degrees = 0;
        quint32 millivolts = 0;
        QString device;
    };

    // A day of polls at the window's 2 s, and the command line's fastest, 1 s.
    static constexpr qint64 kMaxAgeMs = 24LL * 60 * 60 * 1000;
    static constexpr int kDefaultCapacity = int(kMaxAgeMs / 1000);
    // Two readings further apart than this are not joined: polling stopped
    // in between (another page, a paused command) and nobody saw the fan.
    static constexpr qint64 kDefaultMaxSpacingMs = 5000;

    explicit StatusSeries(int capacity = kDefaultCapacity);

    void append(const Poll &poll);
    void appendGap(qint64 msecs, Kind kind, const QString &device = QString());
    void clear();

    int size() const { return m_size; }
    int capacity() const { return m_capacity; }
    bool isEmpty() const { return m_size == 0; }
    // 0 is the oldest kept.
    const Poll &at(int index) const;
    const Poll &last() const { return at(m_size - 1); }
    // The newest answered poll, or null when there is none.
    const Poll *lastReading() const;

    void setMaxSpacingMs(qint64 ms) { m_maxSpacingMs = ms; }
    qint64 maxSpacingMs() const { return m_maxSpacingMs; }
    // Whether a line joins the reading at `index` to the one before it: both
    // answered, nothing between them, and close enough in time.
    bool joinsPrevious(int index) const;
    // The first index whose time is at or after `msecs` (size() when none).
    int firstAtOrAfter(qint64 msecs) const;

    static QByteArray csvHeader();
    static QByteArray csvLine(const Poll &poll);
    QByteArray toCsv() const;
    // Complete or not at all: the file is replaced only by the whole
    // recording (writeWholeFile).
    bool writeCsv(const QString &path, QString *error) const;

    // The time as the clock showed it, with its offset from UTC.
    static QString isoTime(qint64 msecs);

private:
    void dropUpTo(qint64 msecs);
    int slot(int index) const { return (m_first + index) % m_ring.size(); }

    // Grows as polls come, up to m_capacity; then the oldest is overwritten.
    QVector<Poll> m_ring;
    int m_capacity;
    int m_first = 0;
    int m_size = 0;
    qint64 m_maxSpacingMs = kDefaultMaxSpacingMs;
};
