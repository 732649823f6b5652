#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// One update attempt as the history keeps it: one JSON object per line.
// Every field is plain text or a number; a record read back is checked field
// by field, so a damaged or foreign line never becomes a record.
struct UpdateRecord
{
    QDateTime time;    // UTC, whole seconds
    QString transport; // "usb" or "rs485"
    QString device;    // USB serial number, or "port@address" on a bus
    quint32 board = 0;
    bool hasBoard = false;
    QString firmwareBefore; // where the device said it; else empty
    QString firmwareAfter;  // the package text once written; else empty
    QString file;           // the package's file name, without folders
    qint64 imageSize = -1;  // -1: not known (the package was never read)
    QString sha256;         // of the whole package file, lower-case hex
    QString text;           // the package text
    QString outcome;        // UpdateOutcome::kindName
    QString state;          // UpdateOutcome::stateName
    QString message;
    qint64 durationMs = 0;

    // Fields beyond these lengths are cut: a record stays one short line.
    static constexpr int kMaxTextLength = 256;
    static constexpr int kMaxMessageLength = 1024;

    QJsonObject toJson() const;
    // False, leaving *record alone, for anything that is not a record of
    // this form: a missing or mistyped field, a time that does not parse.
    static bool fromJson(const QJsonObject &object, UpdateRecord *record);
};
