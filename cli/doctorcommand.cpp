/*
 * Either prints the udev rule or runs the access checks and reports them. runChecks() gathers the
 * findings in a fixed order, and report() prints each one, counts those that are not ok and
 * derives the exit status from that count. Both ways end with a queued finished(), so start()
 * returns first.
 */
#include "doctorcommand.h"

#include "cliexit.h"
#include "clioutput.h"
#include "invokinguser.h"
#include "serialaccesscheck.h"
#include "usbaccesscheck.h"

#include <QCommandLineParser>
#include <QFile>
#include <QJsonArray>
#include <QMetaObject>

#include <unistd.h>

namespace {
const char kPrintRulesOption[] = "print-rules";
} // namespace

void DoctorCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(QLatin1String(kPrintRulesOption),
                                        QStringLiteral("Write the bootloaders' udev rule.")));
}

bool DoctorCommand::configure(const QCommandLineParser &parser, QString *error)
{
    if (!parser.positionalArguments().isEmpty()) {
        *error = tr("doctor takes no arguments.");
        return false;
    }
    m_printRules = parser.isSet(QLatin1String(kPrintRulesOption));
    return true;
}

void DoctorCommand::start()
{
    int status = CliExit_Ok;
    if (m_printRules) {
        QFile rules(UsbAccessCheck::rulesResource());
        rules.open(QIODevice::ReadOnly);
        // Goes straight to stdout, since data() would add a line break and print nothing in JSON
        // mode.
        std::fputs(rules.readAll().constData(), stdout);
    } else {
        status = report(runChecks());
    }
    QMetaObject::invokeMethod(
        this, [this, status] { emit finished(status); }, Qt::QueuedConnection);
}

QList<DoctorCheck> DoctorCommand::runChecks() const
{
    QList<DoctorCheck> checks;
    // Root opens everything: what matters is the user who will work with
    // the devices, who ran sudo where it was sudo.
    InvokingUser invoking;
    // Null when find() names no user behind sudo. The pointer aims at a local object, so nothing
    // may keep it after this call.
    const InvokingUser *user = InvokingUser::find(&invoking) ? &invoking : nullptr;
    // This entry only informs: its ok stays true, so running as root is not counted as a problem
    // by itself.
    if (geteuid() == 0) {
        DoctorCheck root;
        root.id = QStringLiteral("root");
        root.subject = user ? user->name() : QStringLiteral("root");
        root.detail = user ? tr("Running as root through sudo: the checks below are for %1, "
                                "who ran sudo.")
                                 .arg(user->name())
                           : tr("Running as root: every device opens for root. Run doctor as "
                                "the user who works with the devices to check for them.");
        checks.append(root);
    }
    checks.append(SerialAccessCheck::groupMembership(user));
    checks.append(SerialAccessCheck::fanPorts(user));
    checks.append(UsbAccessCheck::udevRule());
    checks.append(UsbAccessCheck::bootloaderNodes(user));
    return checks;
}

int DoctorCommand::report(const QList<DoctorCheck> &checks)
{
    int problems = 0;
    QJsonArray array;
    for (const DoctorCheck &check : checks) {
        if (!check.ok)
            ++problems;
        // Subjects and details name nodes, groups, serial numbers and other
        // programs (a process name is anybody's choice): escaped.
        out.data(QStringLiteral("%1 %2: %3")
                     .arg(check.ok ? QStringLiteral("[ok]") : QStringLiteral("[!!]"),
                          CliOutput::escaped(check.subject), CliOutput::escaped(check.detail)));
        if (!check.fix.isEmpty())
            out.data(QStringLiteral("     ") + tr("Fix: %1").arg(check.fix));
        // No test of the mode is needed here: data() prints only without --json and event() only
        // with it. The JSON fields take the unescaped texts, because the JSON writer does its own
        // quoting.
        QJsonObject object{{QStringLiteral("event"), QStringLiteral("check")},
                           {QStringLiteral("check"), check.id},
                           {QStringLiteral("subject"), check.subject},
                           {QStringLiteral("ok"), check.ok},
                           {QStringLiteral("detail"), check.detail}};
        if (!check.fix.isEmpty())
            object.insert(QStringLiteral("fix"), check.fix);
        out.event(object);
    }
    if (problems == 0)
        out.data(tr("Nothing stands in the way."));
    // A finding that is not ok ends in status 3, not 1. Two such findings give "problems": 2,
    // "status": 3 and "ok": false, however many other checks passed.
    const int status = problems == 0 ? CliExit_Ok : CliExit_NoDevice;
    out.result(QStringLiteral("doctor"), status,
               QJsonObject{{QStringLiteral("problems"), problems}});
    return status;
}
