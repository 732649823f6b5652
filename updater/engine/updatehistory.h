#pragma once

#include "updaterecord.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// The update history: one JSON line per update attempt in the user's data
// folder ($XDG_DATA_HOME/tesselworks.com/Vorlan2/update-history.jsonl). Each
// record goes in with one write to the end of the file; a file grown beyond
// kMaxBytes is moved aside to "<name>.1" (replacing an older one) before the
// next record, so the two together stay bounded. Reading takes only regular
// files, only their last kMaxBytes, and only lines that are whole records:
// anything else is counted and skipped.
class UpdateHistory
{
    Q_DECLARE_TR_FUNCTIONS(UpdateHistory)

public:
    static constexpr qint64 kMaxBytes = 1024 * 1024;
    static constexpr int kMaxLineBytes = 8192;

    explicit UpdateHistory(const QString &path = defaultPath());

    static QString defaultPath();
    QString path() const { return m_path; }

    // False with the system's reason in *error. The update it records goes
    // on either way.
    bool append(const UpdateRecord &record, QString *error);
    // True the first time an append failed: the user is told once, not after
    // every device.
    bool takeFirstFailure();

    struct Contents
    {
        QList<UpdateRecord> records; // oldest first
        int skipped = 0;             // lines that are no record
        QString error;               // the history exists but cannot be read
    };
    // The last `last` records (all when negative), the moved-aside file first.
    Contents read(int last = -1) const;

    // One record as a line of plain text for people.
    static QString describe(const UpdateRecord &record);

private:
    QString m_path;
    int m_failures = 0;
};
