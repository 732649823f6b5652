/*
 * Prints the recorded firmware updates, as JSON events or text lines, and closes with a result
 * that carries the totals or the read error. configure() has to run before start(), since it
 * leaves in m_last the limit that show() hands to UpdateHistory::read(). start() reads and prints
 * everything before it returns; only the finished signal goes through the event loop.
 */
#include "historycommand.h"

#include "cliexit.h"
#include "clioutput.h"
#include "updatehistory.h"

#include <QCommandLineParser>
#include <QJsonObject>
#include <QMetaObject>

namespace {
const char kLastOption[] = "last";
} // namespace

void HistoryCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(QLatin1String(kLastOption),
                                        QStringLiteral("Only the last <n> updates."),
                                        QStringLiteral("n")));
}

bool HistoryCommand::configure(const QCommandLineParser &parser, QString *error)
{
    if (!parser.positionalArguments().isEmpty()) {
        *error = tr("history takes no file.");
        return false;
    }
    if (parser.isSet(QLatin1String(kLastOption))) {
        const QString value = parser.value(QLatin1String(kLastOption));
        bool ok = false;
        // "--last 5" gives 5 and 0 is accepted too, while "-1" and "abc" are refused. Without the
        // option m_last keeps its initial -1, a value no accepted command line sets.
        m_last = value.toInt(&ok);
        if (!ok || m_last < 0) {
            *error = tr("Invalid number of updates %1").arg(value);
            return false;
        }
    }
    return true;
}

void HistoryCommand::start()
{
    const int status = show();
    // Queued, so that finished comes only after start() has returned to its caller.
    QMetaObject::invokeMethod(
        this, [this, status] { emit finished(status); }, Qt::QueuedConnection);
}

int HistoryCommand::show()
{
    const UpdateHistory history;
    const UpdateHistory::Contents contents = history.read(m_last);
    if (!contents.error.isEmpty()) {
        out.message(contents.error);
        out.result(QStringLiteral("history"), CliExit_Failure,
                   QJsonObject{{QStringLiteral("error"), contents.error},
                               {QStringLiteral("path"), history.path()}});
        return CliExit_Failure;
    }
    for (const UpdateRecord &record : contents.records) {
        if (out.json()) {
            QJsonObject event = record.toJson();
            event.insert(QStringLiteral("event"), QStringLiteral("record"));
            out.event(event);
        } else {
            out.data(UpdateHistory::describe(record));
        }
    }
    if (contents.skipped > 0)
        out.message(
            tr("%1 damaged lines of %2 were skipped.").arg(contents.skipped).arg(history.path()));
    // A history with nothing but damaged lines got the message above, so it is not called empty
    // here.
    if (contents.records.isEmpty() && contents.skipped == 0)
        out.message(tr("No updates recorded yet (%1).").arg(history.path()));
    out.result(QStringLiteral("history"), CliExit_Ok,
               QJsonObject{{QStringLiteral("records"), contents.records.size()},
                           {QStringLiteral("skipped"), contents.skipped},
                           {QStringLiteral("path"), history.path()}});
    return CliExit_Ok;
}
