#include "clioutput.h"

#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {
constexpr int kBarWidth = 30;

bool isLayoutControl(ushort u)
{
    // Bidirectional marks, embeddings, overrides and isolates reorder what
    // follows them; the two separators break lines on some terminals.
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0x2029;
}

QString hexEscape(const char *prefix, uint value, int digits)
{
    return QLatin1String(prefix) + QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

// lineBreaks: whether a line feed and a tab stay as they are (the program's
// own messages have several lines; a text from outside must not).
QString escapeControls(const QString &text, bool lineBreaks)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (lineBreaks && (u == '\n' || u == '\t')) {
            out += c;
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            // A byte that is not UTF-8 comes from the file name codec as
            // U+DC80 to U+DCFF; anything else is a broken pair.
            out += u >= 0xDC80 && u <= 0xDCFF ? hexEscape("\\x", u - 0xDC00, 2)
                                              : hexEscape("\\u", u, 4);
        } else if (!lineBreaks && u == '\\') {
            out += QLatin1String("\\\\");
        } else if (u == '\n') {
            out += QLatin1String("\\n");
        } else if (u == '\r') {
            out += QLatin1String("\\r");
        } else if (u == '\t') {
            out += QLatin1String("\\t");
        } else if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) {
            out += hexEscape("\\x", u, 2);
        } else if (isLayoutControl(u)) {
            out += hexEscape("\\u", u, 4);
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

QString CliOutput::escaped(const QString &text)
{
    return escapeControls(text, false);
}

CliOutput::CliOutput(bool json, std::FILE *out, std::FILE *err)
    : m_json(json), m_terminal(!json && isatty(fileno(err))), m_out(out), m_err(err)
{
}

void CliOutput::writeOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()),
                                     m_out) == static_cast<size_t>(bytes.size());
    if ((std::fflush(m_out) != 0 || !written) && m_outError == 0)
        m_outError = errno ? errno : EIO;
}

bool CliOutput::outputComplete(QString *reason)
{
    // What went out past this class (the usage, the udev rule) is still in
    // the stream's buffer.
    errno = 0;
    if ((std::fflush(m_out) != 0 || std::ferror(m_out)) && m_outError == 0)
        m_outError = errno ? errno : EIO;
    if (m_outError == 0)
        return true;
    *reason = QString::fromLocal8Bit(std::strerror(m_outError));
    return false;
}

void CliOutput::writeErr(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_err);
    std::fflush(m_err);
}

void CliOutput::data(const QString &text)
{
    if (!m_json)
        writeOut(escapeControls(text, true) + QLatin1Char('\n'));
}

void CliOutput::message(const QString &text)
{
    endProgress();
    writeErr(escapeControls(text, true) + QLatin1Char('\n'));
}

void CliOutput::event(const QJsonObject &object)
{
    if (m_json)
        writeOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) +
                 QLatin1Char('\n'));
}

void CliOutput::result(const QString &command, int status, QJsonObject fields)
{
    fields.insert(QStringLiteral("event"), QStringLiteral("result"));
    fields.insert(QStringLiteral("command"), command);
    fields.insert(QStringLiteral("status"), status);
    fields.insert(QStringLiteral("ok"), status == 0);
    event(fields);
}

QString CliOutput::progressText(const QString &device, const QString &phase, int percent, int done,
                                int total) const
{
    QString name;
    if (phase == QLatin1String("erase"))
        name = tr("erasing");
    else if (phase == QLatin1String("write"))
        name = tr("writing");
    else if (phase == QLatin1String("read"))
        name = tr("reading");
    else if (phase == QLatin1String("verify"))
        name = tr("verifying");
    else if (phase == QLatin1String("reset"))
        name = tr("resetting");
    else if (phase == QLatin1String("identify"))
        name = tr("identifying the fan");
    else if (phase == QLatin1String("wait-bootloader"))
        name = tr("waiting for the bootloader");
    else if (phase == QLatin1String("wait-fan"))
        name = tr("waiting for the fan");
    else if (phase == QLatin1String("wait-device"))
        name = tr("waiting for a device");
    else if (phase == QLatin1String("scan"))
        name = tr("scanning the bus");
    else
        name = phase;
    // The label is a device's serial number or a port: outside text, which
    // must not drive the terminal the bar is drawn on.
    const QString prefix = device.isEmpty() ? QString() : escaped(device) + QStringLiteral(": ");
    if (total > 0)
        return prefix + name + QStringLiteral("... %1/%2").arg(done).arg(total);
    if (percent < 0)
        return prefix + name + QStringLiteral("...");
    if (!m_terminal)
        return prefix + QStringLiteral("%1 %2%").arg(name).arg(percent);
    const int filled = percent * kBarWidth / 100;
    return prefix + QStringLiteral("[%1%2] %3% %4")
                        .arg(QString(filled, QLatin1Char('#')),
                             QString(kBarWidth - filled, QLatin1Char('.')))
                        .arg(percent, 3)
                        .arg(name);
}

void CliOutput::progress(const QString &device, const QString &phase, int percent, int done,
                         int total)
{
    if (m_json) {
        QJsonObject object{{QStringLiteral("event"), QStringLiteral("progress")},
                           {QStringLiteral("phase"), phase},
                           {QStringLiteral("percent"), percent}};
        if (!device.isEmpty())
            object.insert(QStringLiteral("device"), device);
        if (total > 0) {
            object.insert(QStringLiteral("done"), done);
            object.insert(QStringLiteral("total"), total);
        }
        event(object);
        return;
    }
    const QString text = progressText(device, phase, percent, done, total);
    if (!m_terminal) {
        // A log or a pipe gets a line per phase and per tenth, not per step.
        const QString key = phase + QLatin1Char('/') + QString::number(percent / 10);
        if (m_lastShown.value(device) == key)
            return;
        m_lastShown.insert(device, key);
        writeErr(text + QLatin1Char('\n'));
        return;
    }
    int index = m_lines.indexOf(device);
    if (index < 0 || !m_drawing) {
        if (!m_drawing)
            m_lines.clear();
        m_lines.append(device);
        m_drawing = true;
        writeErr(text + QLatin1Char('\n'));
        return;
    }
    // Up to the device's line, redraw it, and back down below the last one.
    const int up = m_lines.size() - index;
    writeErr(QStringLiteral("\x1b[%1A\r\x1b[2K%2\x1b[%1B\r").arg(up).arg(text));
}

void CliOutput::endProgress()
{
    m_drawing = false;
    m_lines.clear();
    m_lastShown.clear();
}
