/*
 * Turns one command line into one or more FlashJobs and folds their results into messages, a JSON
 * result and a single exit status. configure() has to succeed first: it checks the options, reads
 * the package and fills the members that the later steps depend on. start() then leads to begin(),
 * which lists USB devices or checks or scans the RS-485 bus; both ways meet in startJobs(). The
 * jobs report back through signals, and jobDone() sums up once the last one has ended. A command
 * that ends before there are jobs goes through refuse() instead, except that an interrupted wait
 * for devices is ended by its own helper.
 */
#include "flashcommand.h"

#include "bootloaderproducts.h"
#include "cliexit.h"
#include "clioutput.h"
#include "filenamecodec.h"
#include "deviceids.h"
#include "devicetally.h"
#include "firmwarepackagecodec.h"
#include "hidnodeaccess.h"
#include "packagemessages.h"
#include "portprobe.h"
#include "rs485options.h"
#include "bootloaderwait.h"
#include "serialportcatalog.h"
#include "uartcommunicator.h"
#include "zarada_uart_worker.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMetaObject>

namespace {
// addOptions() declares the options by these constants and configure() queries them by the same
// ones, so the two cannot drift apart; QCommandLineParser does not know a name that was not
// declared.
const char kTransportOption[] = "transport";
const char kPortOption[] = "port";
const char kSerialOption[] = "serial";
const char kAllOption[] = "all";
const char kNoLaunchOption[] = "no-launch";

// The tool's names for the outcomes, as its JSON has always had them.
QString outcomeName(UpdateOutcome::Kind kind)
{
    // No default label, so that a compiler can warn when a new kind is added without a name here.
    switch (kind) {
    case UpdateOutcome::Kind::Done:
        return QStringLiteral("flashed");
    case UpdateOutcome::Kind::NotFound:
        return QStringLiteral("notfound");
    case UpdateOutcome::Kind::Refused:
        return QStringLiteral("refused");
    case UpdateOutcome::Kind::Failed:
        return QStringLiteral("failed");
    case UpdateOutcome::Kind::Cancelled:
        return QStringLiteral("interrupted");
    }
    return QString();
}

// What ended a job that did not succeed, by the outcome's name: a check after
// the launch that failed makes a written device "failed".
QString failureName(const FlashJob &job)
{
    // The job's own failure is asked first because the outcome alone can mislead: a fan that comes
    // back with the wrong version has a successful write as its outcome, and a fan that never
    // identified itself has no outcome from the engine at all.
    return job.failure() == FlashJob::Failure::None ? outcomeName(job.outcome().kind)
                                                    : QStringLiteral("failed");
}

// The stable machine-readable code of a failure, for scripts. A refusal is
// told apart by what the bootloader said about itself.
QString failureCode(const FlashJob &job, quint32 boardId, qint64 imageSize)
{
    // The job's own failures lie before or after the engine's run, so they are decided before the
    // engine's outcome is looked at. Only a job without one goes on to the second switch.
    switch (job.failure()) {
    case FlashJob::Failure::FanSilent:
        return QStringLiteral("no-answer");
    case FlashJob::Failure::NoBootloader:
        return QStringLiteral("no-bootloader");
    case FlashJob::Failure::FanNotBack:
        return QStringLiteral("fan-not-back");
    case FlashJob::Failure::VersionMismatch:
        return QStringLiteral("verify-mismatch");
    case FlashJob::Failure::None:
        break;
    }
    switch (job.outcome().kind) {
    case UpdateOutcome::Kind::NotFound:
        // Replies that could not be used still prove that a device is there, so scripts can tell a
        // disturbed connection from an absent device.
        return job.deviceAnswered() ? QStringLiteral("bad-reply") : QStringLiteral("no-device");
    case UpdateOutcome::Kind::Refused:
        // The board is compared before the size: a package for another board that is also too
        // large gives "refused-board". Without a status from the bootloader neither cause can be
        // shown, and the plain "refused" below is used.
        if (job.hasBootloaderStatus() && job.bootloaderStatus().boardId != boardId)
            return QStringLiteral("refused-board");
        if (job.hasBootloaderStatus() &&
            FirmwarePackageCodec::excessOver(imageSize, job.bootloaderStatus().space) > 0)
            return QStringLiteral("refused-size");
        return QStringLiteral("refused");
    case UpdateOutcome::Kind::Cancelled:
        return QStringLiteral("interrupted");
    // Done is listed only to cover the enumeration; jobDone() asks for a code only when a job is
    // not ok.
    case UpdateOutcome::Kind::Failed:
    case UpdateOutcome::Kind::Done:
        break;
    }
    return QStringLiteral("device-error");
}
} // namespace

void FlashCommand::addOptions(QCommandLineParser &parser)
{
    // This only describes the argument in the help text. The parser does not enforce a count, so
    // configure() does.
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The .dfu package."));
    parser.addOption(QCommandLineOption(QLatin1String(kTransportOption),
                                        QStringLiteral("usb (default) or rs485."),
                                        QStringLiteral("transport"), QStringLiteral("usb")));
    parser.addOption(QCommandLineOption(QLatin1String(kPortOption),
                                        QStringLiteral("RS-485: the serial port of the bus."),
                                        QStringLiteral("port")));
    parser.addOption(QCommandLineOption(
        QLatin1String(kSerialOption),
        QStringLiteral("USB: the board (fan or bootloader) with this serial number."),
        QStringLiteral("serial")));
    parser.addOption(QCommandLineOption(
        QLatin1String(kAllOption), QStringLiteral("USB: every fan and bootloader, in parallel.")));
    DeviceArrival::addOption(parser);
    parser.addOption(
        QCommandLineOption(QLatin1String(kNoLaunchOption),
                           QStringLiteral("Leave the device in its bootloader after writing.")));
    // The serial line options and the device address of the updater's
    // RS-485 start, with the same meaning.
    Rs485Options::addOptions(parser);
}

// Checks run from the general to the particular, and the first failure ends them with its reason
// in *error. Members set before that point keep their new values, so start() may follow only a
// true result.
bool FlashCommand::configure(const QCommandLineParser &parser, QString *error)
{
    if (parser.positionalArguments().size() != 1) {
        *error = tr("Name one package file.");
        return false;
    }
    // Lower-cased, so "--transport RS485" is accepted too; the default declared with the option
    // makes this "usb" when it is not given.
    const QString transport = parser.value(QLatin1String(kTransportOption)).toLower();
    if (transport != QLatin1String("usb") && transport != QLatin1String("rs485")) {
        *error = tr("Unknown transport %1 (usb or rs485)").arg(transport);
        return false;
    }
    m_file = parser.positionalArguments().constFirst();
    // An unreadable or invalid package is the command line's fault, as for
    // "package": refused before any device is touched.
    if (!readPackage(error)) {
        // The one place that replaces the default "usage" code, so a script can tell a bad package
        // from a bad option.
        m_refusalCode = QStringLiteral("bad-package");
        return false;
    }
    m_rs485 = transport == QLatin1String("rs485");
    // A negative m_waitMs means that no wait was asked for; the RS-485 check below relies on that.
    if (!DeviceArrival::read(parser, &m_waitMs, error))
        return false;
    if (m_rs485 && m_waitMs >= 0) {
        *error = tr("--wait waits for USB devices; an RS-485 bus is there already.");
        return false;
    }
    m_all = parser.isSet(QLatin1String(kAllOption));
    m_launch = !parser.isSet(QLatin1String(kNoLaunchOption));
    m_serial = parser.value(QLatin1String(kSerialOption));
    m_port = parser.value(QLatin1String(kPortOption));
    // Options of the other transport are refused rather than ignored, so that a mistyped command
    // does not flash a different device than the user meant.
    if (m_rs485) {
        if (m_port.isEmpty()) {
            *error = tr("RS-485 needs the serial port of the bus (--port).");
            return false;
        }
        if (m_all || !m_serial.isEmpty()) {
            *error = tr("--all and --serial choose USB bootloaders.");
            return false;
        }
        if (!m_line.read(parser, error))
            return false;
        // A negative address means that none was given; beginRs485() then scans the bus to find
        // it.
        m_address = m_line.address();
    } else if (!m_port.isEmpty() || Rs485Options::optionsSet(parser)) {
        *error = tr("--port and the serial options belong to --transport rs485.");
        return false;
    }
    return true;
}

// m_boardId and m_imageSize are set only when both the header and the text are valid;
// failureCode() later compares them with what the bootloader reports. The contents are not kept:
// each FlashJob gets the path of the file and not what was read here.
bool FlashCommand::readPackage(QString *error)
{
    // Opened and inspected by a path Qt can spell; named as given.
    const QString path = FileNameCodec::pathForQt(m_file);
    // Nothing is opened yet. The condition below asks isFile() before open(), and that order is
    // what keeps a FIFO from being opened. The message then tells a missing file, a regular file
    // that did not open and anything else, such as a directory, apart.
    QFile file(path);
    // A FIFO or a device would block the read or never end.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *error = tr("Cannot read %1: %2")
                     .arg(CliOutput::escaped(m_file), !QFileInfo::exists(path) ? tr("No such file")
                                                      : QFileInfo(path).isFile()
                                                          ? file.errorString()
                                                          : tr("not a regular file"));
        return false;
    }
    // Taken from m_file and not from path, whose last part may be just a descriptor's number under
    // /proc/self/fd.
    const QString name = CliOutput::escaped(QFileInfo(m_file).fileName());
    const FirmwarePackageCodec::Header header = FirmwarePackageCodec::readHeader(file);
    if (header.error != FirmwarePackageCodec::Error::None) {
        *error = PackageMessages::firmware(header.error, name);
        return false;
    }
    const FirmwarePackageCodec::Body body = FirmwarePackageCodec::readText(file, header);
    if (body.error != FirmwarePackageCodec::Error::None) {
        *error = PackageMessages::firmware(body.error, name);
        return false;
    }
    m_boardId = header.boardId;
    m_imageSize = body.imageSize;
    return true;
}

// Fills the list only when it returns CliExit_Ok; otherwise the reason has been told and the list
// is unchanged. Without --all an Ok result means exactly one target. --serial narrows the choice
// with --all as well.
int FlashCommand::usbTargets(QList<Target> *targets)
{
    const QStringList products = bootloaderProducts();
    const QString manufacturer = QString::fromLatin1(DeviceIds::kManufacturer);
    // The first proxy of the process sets hidapi and libusb up, here in the
    // main thread before any worker thread opens a device.
    const QStringList names = BootloaderWait::present(m_serial, products);
    // A running fan is flashed too: it goes to its bootloader first.
    QList<SerialPortEntry> fans;
    // With no serial number asked for, each running fan counts; a fan that reports none is left
    // out as soon as --serial is given.
    for (const SerialPortEntry &entry : SerialPortCatalog::list()) {
        if (entry.isVorlan2 && (m_serial.isEmpty() || entry.serialNumber == m_serial))
            fans.append(entry);
    }
    if (names.isEmpty() && fans.isEmpty()) {
        // Asked only when nothing was found, to tell a bootloader that is absent from one that is
        // connected but closed to this user. Both cases end with the same exit status; only the
        // advice differs.
        const QStringList denied = HIDNodeAccess::deniedNodes(manufacturer, products);
        if (denied.isEmpty())
            out.message(m_serial.isEmpty()
                            ? tr("No fan emulator or bootloader found.")
                            : tr("No fan emulator or bootloader with serial number %1 found.")
                                  .arg(CliOutput::escaped(m_serial)));
        else
            out.message(tr("A bootloader is connected, but this user may not open it (%1). "
                           "Run \"vorlan2-cli doctor\" to see why and how to fix it.")
                            .arg(CliOutput::escaped(denied.join(QStringLiteral(", ")))));
        return CliExit_NoDevice;
    }
    // Bootloaders and running fans count together: one of each makes two devices and needs
    // --serial or --all.
    if (names.size() + fans.size() > 1 && !m_all) {
        QStringList serials;
        for (const QString &name : qAsConst(names))
            serials.append(CliOutput::escaped(BootloaderWait::serialOf(name)));
        for (const SerialPortEntry &entry : qAsConst(fans))
            serials.append(CliOutput::escaped(entry.serialNumber.isEmpty() ? entry.portName
                                                                           : entry.serialNumber));
        out.message(tr("Several devices are connected (%1): choose one with --serial, or "
                       "flash them all with --all.")
                        .arg(CliOutput::escaped(serials.join(QStringLiteral(", ")))));
        return CliExit_Usage;
    }
    for (const QString &name : qAsConst(names)) {
        const QString serial = BootloaderWait::serialOf(name);
        Target target;
        // A bootloader without a serial number is labelled by its device name, so that its
        // messages and JSON entry still say which one is meant.
        target.label = serial.isEmpty() ? name : serial;
        target.target.products = products;
        target.target.device = name;
        targets->append(target);
    }
    // target.device stays unset for a fan, since its bootloader does not exist yet; FlashJob fills
    // it in when the bootloader appears.
    for (const SerialPortEntry &entry : qAsConst(fans)) {
        Target target;
        target.label = entry.serialNumber.isEmpty() ? entry.portName : entry.serialNumber;
        target.target.products = products;
        // startJobs() takes a non-empty fanPort as the sign that the target is a running fan.
        target.fanPort = entry.portName;
        target.fanSerial = entry.serialNumber;
        targets->append(target);
    }
    return CliExit_Ok;
}

FlashCommand::Target FlashCommand::rs485Target() const
{
    // Named by the address flashed, also when a scan found it, so a line's
    // log says which device on the bus got the firmware.
    Target target;
    // With the listed port name ttyUSB0 and address 5 the label is "ttyUSB0@5". m_address must be
    // settled before this is called, by --address or by scanned().
    target.label =
        QStringLiteral("%1@%2").arg(zarada_uart_worker::listedPortName(m_port)).arg(m_address);
    target.target.mode = zarada_runner::UART;
    target.target.port = m_port;
    target.target.baud = m_line.baud();
    target.target.address = m_address;
    target.target.line = m_line.parameters();
    return target;
}

void FlashCommand::beginRs485()
{
    // A scan only begins here and ends later in scanned(), while a given address needs just a
    // check of the port.
    const int status = m_address < 0 ? scanBus(m_scan, m_port, m_line, [this] { scanned(); })
                                     : PortProbe::check(out, m_port);
    // CliExit_Ok with a negative address means that the scan is under way: neither branch applies,
    // and scanned() carries on.
    if (status != CliExit_Ok)
        refuse(status, cliTargetCode(status));
    else if (m_address >= 0)
        startJobs({rs485Target()});
}

// Runs when the bus scan has ended. Exactly one identified device is flashed; none or several end
// the command, since picking one of several could write the firmware to the wrong device.
void FlashCommand::scanned()
{
    out.endProgress();
    const QList<UartBusScan::Device> devices = m_scan.devices();
    const QString port = CliOutput::escaped(m_port);
    if (devices.size() == 1) {
        // Stored in the member because rs485Target() and outcomeText() read the address from
        // there.
        m_address = devices.constFirst().address;
        startJobs({rs485Target()});
        return;
    }
    // Something on the bus did answer, so this is a failure of the connection and not a missing
    // device: the status is CliExit_Failure instead of CliExit_NoDevice.
    if (devices.isEmpty() && m_scan.malformedReplies() > 0) {
        // tr() itself replaces %n by the count passed as its last argument, which leaves %1 for
        // the port.
        out.message(tr("The bus at %1 answered the scan with %n malformed reply(s) and no "
                       "device's identity: check the line settings (--baud, --parity, --stop) "
                       "and the wiring.",
                       nullptr, m_scan.malformedReplies())
                        .arg(port));
        refuse(CliExit_Failure, QStringLiteral("bad-reply"));
        return;
    }
    if (devices.isEmpty()) {
        out.message(tr("No bootloader answered on the bus at %1: check the speed (--baud) and "
                       "the wiring.")
                        .arg(port));
        refuse(CliExit_NoDevice, cliTargetCode(CliExit_NoDevice));
        return;
    }
    QStringList found;
    for (const UartBusScan::Device &device : devices)
        found.append(
            QStringLiteral("%1 (%2)").arg(device.address).arg(CliOutput::escaped(device.identity)));
    // Both texts go into one arg() call, which replaces the markers in a single pass, so a "%2"
    // inside the port's name is not taken for a marker.
    out.message(tr("Several devices answered on the bus at %1: %2. Choose one with --address.")
                    .arg(port, found.join(QStringLiteral(", "))));
    refuse(CliExit_Usage, cliTargetCode(CliExit_Usage));
}

// No job exists at this point, so jobDone() will not end the command; callers must return right
// after this call.
void FlashCommand::refuse(int status, const QString &code)
{
    endEarly(QStringLiteral("flash"), status, code);
}

// Uses the same serial number and product filters as usbTargets(). Keep them alike: otherwise a
// wait could end on a device that usbTargets() then does not find.
bool FlashCommand::anyPresent() const
{
    if (!BootloaderWait::present(m_serial, bootloaderProducts()).isEmpty())
        return true;
    for (const SerialPortEntry &entry : SerialPortCatalog::list()) {
        if (entry.isVorlan2 && (m_serial.isEmpty() || entry.serialNumber == m_serial))
            return true;
    }
    return false;
}

void FlashCommand::start()
{
    // Only the test and the next step are handed over. begin() lists the devices afresh, so it
    // does not depend on what the test saw.
    beginOnArrival(
        m_arrival, m_waitMs, [this] { return anyPresent(); }, [this] { begin(); });
}

void FlashCommand::begin()
{
    if (m_rs485) {
        beginRs485();
        return;
    }
    QList<Target> targets;
    const int status = usbTargets(&targets);
    if (status != CliExit_Ok) {
        refuse(status, cliTargetCode(status));
        return;
    }
    startJobs(targets);
}

void FlashCommand::startJobs(const QList<Target> &targets)
{
    for (const Target &target : targets) {
        // The command owns the job as its QObject parent; m_jobs holds plain pointers to it.
        auto *job = new FlashJob(target.target, target.label, FileNameCodec::pathForQt(m_file),
                                 m_launch, this);
        if (!target.fanPort.isEmpty())
            job->setRunningFan(target.fanPort, target.fanSerial);
        // A name Qt cannot spell is read through a descriptor's path; the
        // messages and the history name the file as given (its odd bytes as
        // the file name codec holds them, escaped wherever they are shown).
        if (!FileNameCodec::isPlain(m_file))
            job->setPackageName(QFileInfo(m_file).fileName());
        connect(job, &FlashJob::progress, this,
                [this](const QString &label, const QString &phase, int percent) {
                    // m_jobs.size() is read when the signal arrives and not when it is connected,
                    // so it gives the full number of jobs and not the number added so far.
                    relayProgress(m_jobs.size(), label, phase, percent);
                });
        connect(job, &FlashJob::done, this, &FlashCommand::jobDone);
        // Every job shares the one history, which says it once.
        connect(job, &FlashJob::historyUnwritable, this,
                [this](const QString &message) { out.message(message); });
        job->setHistory(&m_history);
        m_jobs.append(job);
    }
    // Started only once all jobs are in m_jobs. jobDone() takes the command as finished when each
    // listed job is done, so a job that ended within start() before the others were added would
    // finish the command without them.
    for (FlashJob *job : qAsConst(m_jobs))
        job->start();
}

// Handles the stage the command is in: waiting for devices, scanning the bus or running jobs. The
// first two end the command at once, while running jobs are only asked to stop.
void FlashCommand::interrupt()
{
    if (endWaitOnInterrupt(m_arrival, QStringLiteral("flash")))
        return;
    if (m_scan.isRunning()) {
        m_scan.cancel();
        out.endProgress();
        out.message(tr("Interrupted while scanning the bus; nothing was done."));
        refuse(CliExit_Failure, QStringLiteral("interrupted"));
        return;
    }
    // A repeated interrupt does not repeat the message, but the jobs are asked again;
    // FlashJob::stop() ignores a job that is done.
    if (!m_interrupted)
        out.message(tr("Interrupted: stopping at the next safe step..."));
    m_interrupted = true;
    // The command does not finish here: each job still emits done() when it has stopped, and
    // jobDone() then reports what state its device is in.
    for (FlashJob *job : qAsConst(m_jobs))
        job->stop();
}

QString FlashCommand::outcomeText(const FlashJob &job) const
{
    // Comes before the outcome because a failed check after the launch leaves a successful write
    // as the outcome, which would read as success here.
    if (job.failure() != FlashJob::Failure::None)
        return job.failureText();
    const QString errors = job.outcome().message();
    // A package without a text is named by its file.
    const QString firmware =
        job.packageText().isEmpty() ? QFileInfo(m_file).fileName() : job.packageText();
    switch (job.outcome().kind) {
    case UpdateOutcome::Kind::Done:
        // Tested first because a device left in its bootloader has no started firmware to report
        // on.
        if (!m_launch)
            return tr("firmware %1 written; the device stays in its bootloader").arg(firmware);
        // Only a job that began with a running fan waits for it to return and learns its version.
        // A device found in its bootloader is started without that wait and gets the shorter text
        // below.
        if (!job.firmwareAfter().isEmpty())
            return tr("firmware %1 written and started; the fan reports %2")
                .arg(firmware, job.firmwareAfter());
        return tr("firmware %1 written and started").arg(firmware);
    case UpdateOutcome::Kind::NotFound:
        // An answer that could not be read calls for other advice than silence: the line settings
        // on RS-485, replugging on USB.
        if (job.deviceAnswered())
            return (m_rs485 ? tr("the device at address %1 answered, but its replies were "
                                 "malformed or incomplete")
                                  .arg(m_address)
                            : tr("the bootloader answered, but its replies were malformed or "
                                 "incomplete")) +
                   (errors.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(errors)) +
                   QStringLiteral(": ") +
                   (m_rs485 ? tr("check the line settings (--baud, --parity, --stop) and the "
                                 "wiring")
                            : tr("unplug it, plug it in again and run the command again"));
        // Silence on the bus may simply mean a wrong address, so the advice includes leaving out
        // --address, which makes beginRs485() scan.
        if (m_rs485)
            return tr("no answer at address %1").arg(m_address) +
                   (errors.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(errors)) +
                   QStringLiteral(": ") +
                   tr("check the address and the speed (--baud), or leave out --address to "
                      "scan the bus");
        return tr("the bootloader did not answer") +
               (errors.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(errors));
    case UpdateOutcome::Kind::Refused:
        return tr("the package was refused, nothing was erased: %1").arg(errors);
    // An empty error text is replaced by a general phrase, so that the device's state does not
    // follow a bare semicolon.
    case UpdateOutcome::Kind::Failed:
        // The engine names the step and what happened there; the device's
        // state follows.
        return tr("%1; %2").arg(errors.isEmpty() ? tr("flashing failed") : errors,
                                UpdateOutcome::stateText(job.outcome().state));
    case UpdateOutcome::Kind::Cancelled:
        // Any state but Untouched is reported as an incomplete image. FlashJob::stop() sets
        // Untouched itself when it ends a wait before the engine has run, also when the fan was
        // already sent to its bootloader.
        return job.outcome().state != UpdateOutcome::DeviceState::Untouched
                   ? tr("interrupted; the device stays in its bootloader with an incomplete "
                        "image, which it does not start: flash it again")
                   : tr("interrupted before anything was erased");
    }
    return QString();
}

// Called once for each job that ends, but reports only on the last: with three jobs the first two
// calls return in the loop below. The results therefore appear in the order of m_jobs and not in
// the order of finishing.
void FlashCommand::jobDone()
{
    for (const FlashJob *job : qAsConst(m_jobs)) {
        if (!job->isDone())
            return;
    }
    out.endProgress();
    DeviceTally tally;
    QJsonArray devices;
    for (const FlashJob *job : qAsConst(m_jobs)) {
        const UpdateOutcome::Kind kind = job->outcome().kind;
        const bool ok = job->ok();
        // CliExit_NoDevice is kept for a device that gave no answer at all and whose job has no
        // failure of its own. A fan that was listed but did not identify itself counts as
        // CliExit_Failure, since it was there when the command looked.
        tally.add(ok ? CliExit_Ok
                  : kind == UpdateOutcome::Kind::NotFound &&
                          job->failure() == FlashJob::Failure::None && !job->deviceAnswered()
                      ? CliExit_NoDevice
                      : CliExit_Failure);
        // Device serials, package texts and the worker's words come from
        // outside: on a terminal they must not act as control sequences.
        out.message(
            CliOutput::escaped(QStringLiteral("%1: %2").arg(job->label(), outcomeText(*job))));
        // The values go in unescaped, unlike in the message above: JSON does its own escaping of
        // control characters, and scripts need the real label. "before" and "after" are empty when
        // no fan identified itself at that stage.
        QJsonObject device{{QStringLiteral("device"), job->label()},
                           {QStringLiteral("ok"), ok},
                           {QStringLiteral("outcome"), ok ? outcomeName(kind) : failureName(*job)},
                           {QStringLiteral("text"), job->packageText()},
                           {QStringLiteral("before"), job->firmwareBefore()},
                           {QStringLiteral("after"), job->firmwareAfter()}};
        // "error" and "code" exist only for a device that failed, so a reader of the JSON should
        // look at "ok" first.
        if (!ok) {
            device.insert(QStringLiteral("error"), outcomeText(*job));
            device.insert(QStringLiteral("code"), failureCode(*job, m_boardId, m_imageSize));
        }
        devices.append(device);
    }
    // With a single device the count would only repeat the line already printed.
    if (tally.total() > 1)
        out.message(tr("%1 of %2 devices flashed").arg(tally.succeeded()).arg(tally.total()));
    // One status stands for all devices together; the outcome of each is in the "devices" array.
    const int status = tally.status();
    out.result(QStringLiteral("flash"), status, QJsonObject{{QStringLiteral("devices"), devices}});
    // Emitted last, so that the messages and the result are handed over before a listener reacts
    // to the end of the command.
    emit finished(status);
}
