#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextStream;

// vorlan2-dfupack: builds firmware and data packages (".dfu") with the
// updater's own codecs, and shows what a package holds as the updater reads it.
class DfuPack
{
public:
    DfuPack(QTextStream &out, QTextStream &err) : m_out(out), m_err(err) {}

    // arguments with the program name first; returns the exit status. --help
    // and --version print their text and end the process.
    int run(const QStringList &arguments);

private:
    int firmware(const QStringList &arguments);
    int data(const QStringList &arguments);
    int show(const QStringList &arguments);

    // Numbers from the command line: decimal, or hexadecimal after "0x".
    static bool parseWord(const QString &text, quint32 *value);
    bool readSource(const QString &source, quint32 seed, QByteArray *bytes);
    bool writeOutput(const QString &path, const QByteArray &bytes);
    int fail(const QString &message);

    QTextStream &m_out;
    QTextStream &m_err;
};
