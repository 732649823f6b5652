#include "updatehistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {
QString olderPath(const QString &path)
{
    return path + QStringLiteral(".1");
}

// Reads the lines of one history file into contents; false when the file is
// there and cannot be read.
bool readFile(const QString &path, UpdateHistory::Contents *contents)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    QFile file(path);
    // A FIFO or a device would block the reader or never end.
    if (!info.isFile()) {
        contents->error = UpdateHistory::tr("%1 is not a regular file").arg(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        contents->error = UpdateHistory::tr("Cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    bool cutAtStart = false;
    if (file.size() > UpdateHistory::kMaxBytes) {
        file.seek(file.size() - UpdateHistory::kMaxBytes);
        cutAtStart = true;
    }
    const QByteArray bytes = file.read(UpdateHistory::kMaxBytes);
    QList<QByteArray> lines = bytes.split('\n');
    // The first line of a file read from its middle is a piece of a record.
    if (cutAtStart && !lines.isEmpty())
        lines.removeFirst();
    for (const QByteArray &line : qAsConst(lines)) {
        if (line.trimmed().isEmpty())
            continue;
        UpdateRecord record;
        QJsonParseError error{};
        const QJsonDocument document = line.size() <= UpdateHistory::kMaxLineBytes
                                           ? QJsonDocument::fromJson(line, &error)
                                           : QJsonDocument();
        if (document.isObject() && UpdateRecord::fromJson(document.object(), &record))
            contents->records.append(record);
        else
            ++contents->skipped;
    }
    return true;
}
} // namespace

UpdateHistory::UpdateHistory(const QString &path) : m_path(path) {}

QString UpdateHistory::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tesselworks.com/Vorlan2/update-history.jsonl");
}

bool UpdateHistory::append(const UpdateRecord &record, QString *error)
{
    const auto fail = [this, error](const QString &why) {
        ++m_failures;
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(tr("Cannot create the folder %1").arg(info.absolutePath()));
    if (info.exists() && !info.isFile())
        return fail(tr("%1 is not a regular file").arg(m_path));

    QByteArray line = QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact) + '\n';
    if (info.exists() && info.size() + line.size() > kMaxBytes) {
        QFile::remove(olderPath(m_path));
        if (!QFile::rename(m_path, olderPath(m_path)))
            return fail(tr("Cannot move %1 aside").arg(m_path));
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return fail(file.errorString());
    // A record cut short earlier (a full disk) must not swallow this one.
    if (file.size() > 0 && file.seek(file.size() - 1) && file.read(1) != "\n")
        line.prepend('\n');
    // One write to the end of the file: a record is there whole or not at all,
    // whoever else appends.
    if (file.write(line) != line.size())
        return fail(file.errorString());
    return true;
}

bool UpdateHistory::takeFirstFailure()
{
    if (m_failures != 1)
        return false;
    ++m_failures;
    return true;
}

UpdateHistory::Contents UpdateHistory::read(int last) const
{
    Contents contents;
    if (readFile(olderPath(m_path), &contents))
        readFile(m_path, &contents);
    if (last >= 0 && contents.records.size() > last)
        contents.records = contents.records.mid(contents.records.size() - last);
    return contents;
}

QString UpdateHistory::describe(const UpdateRecord &r)
{
    // What happened first; the hash, long and rarely read, last.
    QStringList parts;
    parts << r.time.toUTC().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss 'UTC'")) << r.transport
          << (r.device.isEmpty() ? tr("(no device)") : r.device)
          << QStringLiteral("%1 (%2)").arg(r.outcome, r.state)
          << (r.file.isEmpty() ? tr("(no file)") : r.file);
    if (!r.text.isEmpty())
        parts << QStringLiteral("\"%1\"").arg(r.text);
    if (r.imageSize >= 0)
        parts << tr("%1 bytes").arg(r.imageSize);
    if (r.hasBoard)
        parts << tr("board 0x%1").arg(r.board, 8, 16, QLatin1Char('0'));
    if (!r.firmwareBefore.isEmpty())
        parts << tr("before %1").arg(r.firmwareBefore);
    if (!r.firmwareAfter.isEmpty())
        parts << tr("after %1").arg(r.firmwareAfter);
    parts << tr("%1 s").arg(QLocale().toString(double(r.durationMs) / 1000.0, 'f', 1));
    if (!r.message.isEmpty())
        parts << r.message;
    if (!r.sha256.isEmpty())
        parts << QStringLiteral("sha256 ") + r.sha256;
    // The file is outside input: no control character reaches a terminal.
    QString line = parts.join(QStringLiteral("  "));
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return line;
}
