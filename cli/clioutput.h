#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdio>

// Everything the tool prints. Messages for people go to standard error, data
// to standard output; with "--json" standard output carries one JSON object
// per line instead (progress events and the result). Progress is a bar
// redrawn in place on a terminal and plain lines otherwise, one line per
// device when several are worked on at once.
class CliOutput
{
    Q_DECLARE_TR_FUNCTIONS(CliOutput)

public:
    // The global option that asks for JSON, as every command's parser knows it.
    static constexpr char kJsonOption[] = "json";

    CliOutput(bool json, std::FILE *out, std::FILE *err);

    bool json() const { return m_json; }

    // A line of data on standard output (not in JSON mode).
    void data(const QString &text);
    // A message for the user on standard error, whatever the mode.
    void message(const QString &text);
    // One JSON object as one line on standard output (JSON mode only).
    void event(const QJsonObject &object);
    // The closing object of a command: "event" is "result".
    void result(const QString &command, int status, QJsonObject fields);

    // Where a device stands: phase is a stable word ("erase", "write",
    // "read", "verify", "reset", "identify", "wait-bootloader", "wait-fan",
    // "wait-device", "scan"),
    // percent -1 for a step without a measure; a step counted in units of
    // its own (the addresses of a bus scan) gives done of total as well.
    void progress(const QString &device, const QString &phase, int percent, int done = -1,
                  int total = -1);
    // Ends the progress display, so the next message starts on a new line.
    void endProgress();

    // Whether everything meant for standard output got there (a full disk,
    // a closed pipe or /dev/full lose it); false with the system's reason.
    bool outputComplete(QString *reason);

    // Text from outside (device strings, package texts, file names, the
    // command line) as a terminal may show it: control characters, line
    // breaks included, and bidirectional overrides as escapes ("\x1b",
    // "\n", "\u202e"), a byte of a file name that is not UTF-8 as "\xff",
    // a backslash doubled. Such a text can then neither drive the terminal
    // nor forge a line of its own.
    static QString escaped(const QString &text);

private:
    QString progressText(const QString &device, const QString &phase, int percent, int done,
                         int total) const;
    void writeOut(const QString &text);
    void writeErr(const QString &text);

    bool m_json = false;
    bool m_terminal = false;
    std::FILE *m_out = nullptr;
    std::FILE *m_err = nullptr;
    // Terminal: the devices in the order their lines were drawn.
    QStringList m_lines;
    // Plain lines: the last phase and tenth shown per device.
    QHash<QString, QString> m_lastShown;
    bool m_drawing = false;
    // errno of the first write to standard output that failed, else 0.
    int m_outError = 0;
};
