#include "clioutput.h"

#include <QJsonDocument>
#include <unistd.h>

namespace {
constexpr int kBarWidth = 30;
} // namespace

CliOutput::CliOutput(bool json, std::FILE *out, std::FILE *err)
    : m_json(json), m_terminal(!json && isatty(fileno(err))), m_out(out), m_err(err)
{
}

void CliOutput::writeOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_out);
    std::fflush(m_out);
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
        writeOut(text + QLatin1Char('\n'));
}

void CliOutput::message(const QString &text)
{
    endProgress();
    writeErr(text + QLatin1Char('\n'));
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

QString CliOutput::progressText(const QString &device, const QString &phase, int percent) const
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
    else
        name = phase;
    const QString prefix = device.isEmpty() ? QString() : device + QStringLiteral(": ");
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

void CliOutput::progress(const QString &device, const QString &phase, int percent)
{
    if (m_json) {
        QJsonObject object{{QStringLiteral("event"), QStringLiteral("progress")},
                           {QStringLiteral("phase"), phase},
                           {QStringLiteral("percent"), percent}};
        if (!device.isEmpty())
            object.insert(QStringLiteral("device"), device);
        event(object);
        return;
    }
    const QString text = progressText(device, phase, percent);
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
