/*
 * Reads vorlan2-sim's command line and carries the result over to the emulated devices. parse()
 * cuts off the command to run, lets the bootloader and RS-485 options register themselves on the
 * same parser, then checks the values and stores them in members. applyTo() later writes those
 * members to the fan and the bootloader of each board in the lab. The RS-485 options are read here
 * but not applied here. Members such as flags, duty and jitterMicros start at -1, which stands for
 * "not given", so parse() has to succeed before applyTo() is of use.
 */
#include "simoptions.h"

#include "devicelab.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace {
// parse() converts this with fromLatin1(), so keep it to plain ASCII. The blank line at the end
// separates it from the bootloader help appended there.
const char kDescription[] =
    "Runs COMMAND inside the Vorlan2 device lab: an emulated fan emulator on a\n"
    "USB serial port (/dev/ttyACM<n>, vendor Tessel Works) that only COMMAND and\n"
    "its children see, through the umockdev preload. Ends when COMMAND ends and\n"
    "returns its exit status.\n"
    "\n"
    "Several boards (--fans N, --bootloaders N): each board is a fan emulator and\n"
    "the bootloader it restarts into, with serial numbers counted on from the\n"
    "first (VL2F-000417, VL2F-000418, ...; likewise from --serial and --bl-serial)\n"
    "and all served at once. Every other option applies to every fan or every\n"
    "bootloader alike, faults included (each device counts its own events).\n"
    "\n"
    "Usage: vorlan2-sim [options] -- COMMAND [ARGS...]\n"
    "Example: vorlan2-sim --firmware 3.1Z --fault noreply:k@2 -- build/app/vorlan2\n"
    "\n"
    "Faults (--fault, repeatable): KIND[:LETTER][@SKIP][*COUNT|*all][=VALUE]\n"
    "  KIND    noreply, late (VALUE: extra micros, default 600000), split (VALUE:\n"
    "          pieces, default 3, 20 ms apart), emptylines (VALUE: lines, default 2),\n"
    "          crlf, garbage (VALUE: the bytes), letter (VALUE: the wrong letter,\n"
    "          default X), badrecord and wrongindex (\"k\" replies), unplug\n"
    "  LETTER  the command it applies to (I t R r L W K A k E D); none: every\n"
    "          command, so SKIP counts protocol steps\n"
    "  SKIP    matching commands that pass untouched first (default 0)\n"
    "  COUNT   how many matching commands it affects (default 1)\n"
    "Examples: late:I, split:t=4, badrecord:k@2, unplug:K@3, crlf:r*all\n"
    "\n";

// Numbers go through double whatever T is, so "1e3" is accepted as 1000, and for an int "2.7" is
// cut to 2. The range is checked before the cut: with a limit of 3, "3.5" is refused. T is deduced
// from out, low and high together, so the limits must have exactly the type of *out, 0.0 rather
// than 0 for a double. On failure *out keeps its old value.
template <typename T> bool toNumber(const QString &text, T *out, T low, T high)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < low || value > high)
        return false;
    *out = T(value);
    return true;
}
} // namespace

// Splits at commas first, then expects one duty and one rpm in each piece: "10:1274,25:1720" gives
// (10, 1274) and (25, 1720). A comma therefore cannot part duty from rpm here; a colon, a
// semicolon or white space can. The old points are cleared at once, so after a failure the list
// may be empty or hold the pieces before the bad one. Text without any pair is a failure as well.
bool SimOptions::parseCurve(const QString &text, QVector<CurvePoint> *points)
{
    static const QRegularExpression point(QStringLiteral("^\\s*(\\d+)\\s*[:,;\\s]\\s*(\\d+)\\s*$"));
    points->clear();
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QRegularExpressionMatch match = point.match(part);
        if (!match.hasMatch())
            return false;
        points->append({match.captured(1).toInt(), match.captured(2).toInt()});
    }
    return !points->isEmpty();
}

// Rewrites the preset into the form parseCurve() takes: the lines "10,1274" and "13,1380" become
// "10:1274,13:1380". A file that cannot be opened and one without points both return false, so the
// caller's message is the same for both.
bool SimOptions::readCurveFile(const QString &path, QVector<CurvePoint> *points)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList pairs;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        // Trimming also removes the carriage return of a CRLF file. A comment has to fill its own
        // line; behind a pair it would make the pair fail to match.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        pairs << QString(line).replace(QLatin1Char(','), QLatin1Char(':'));
    }
    return parseCurve(pairs.join(QLatin1Char(',')), points);
}

bool SimOptions::parse(const QStringList &arguments, QString *error)
{
    QStringList own = arguments;
    // The search starts at 1 to pass over the program name. The first "--" ends the simulator's
    // own options and what follows belongs to the command, including a further "--" or a --help
    // meant for it: "vorlan2-sim --fans 2 -- app --help" leaves {"app", "--help"} in command.
    const int separator = own.indexOf(QStringLiteral("--"), 1);
    if (separator >= 0) {
        command = own.mid(separator + 1);
        own = own.mid(0, separator);
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription) +
                                     BootloaderOptions::helpText() + QStringLiteral("\n\n") +
                                     Rs485SimOptions::helpText());
    parser.addHelpOption();
    parser.addVersionOption();
    // Declared for the help text alone; the command has already been cut off and is not read from
    // the parser.
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("The command to run inside the lab, after --."),
                                 QStringLiteral("-- COMMAND [ARGS...]"));
    // The current firmware is passed as the option's default, so value() can be used below without
    // asking isSet(). The numeric options have no such default and go through number() instead.
    const QCommandLineOption firmwareOption(
        QStringLiteral("firmware"),
        QStringLiteral("Firmware version in the identification, e.g. 1.9Z, 2.0Z, 3.1Z, 3.2Z "
                       "(default), or \"none\" for an identification without a version."),
        QStringLiteral("version"), firmware);
    const QCommandLineOption serialOption(
        QStringLiteral("serial"), QStringLiteral("USB serial number (default VL2F-000417)."),
        QStringLiteral("text"));
    const QCommandLineOption curveOption(
        QStringLiteral("curve"),
        QStringLiteral("Initial curve as duty:rpm pairs, e.g. 10:1274,25:1720,50:6000 "
                       "(default: the factory curve)."),
        QStringLiteral("points"));
    const QCommandLineOption curveFileOption(
        QStringLiteral("curve-file"),
        QStringLiteral("Initial curve from a preset file (lines duty,rpm; # comments)."),
        QStringLiteral("file"));
    const QCommandLineOption flagsOption(
        QStringLiteral("flags"),
        QStringLiteral("Initial flags: 1 reverse polarity, 2 manual override (default 0)."),
        QStringLiteral("0-3"));
    const QCommandLineOption dutyOption(
        QStringLiteral("duty"),
        QStringLiteral("Fixed PWM duty in percent (default: a sweep over 0..100 %)."),
        QStringLiteral("percent"));
    const QCommandLineOption sweepOption(
        QStringLiteral("sweep"),
        QStringLiteral("Period of the duty sweep in seconds (default 40)."),
        QStringLiteral("seconds"));
    const QCommandLineOption latencyOption(
        QStringLiteral("latency"),
        QStringLiteral("Mean USB round trip before each reply, in microseconds "
                       "(default 1600; 0 answers at once)."),
        QStringLiteral("us"));
    const QCommandLineOption jitterOption(
        QStringLiteral("jitter"),
        QStringLiteral("Jitter of the round trip, in microseconds (default 250 at 1600)."),
        QStringLiteral("us"));
    const QCommandLineOption eraseOption(
        QStringLiteral("erase"),
        QStringLiteral("Flash erase time added to the replies of W and of the factory reset, "
                       "in microseconds (default 30000)."),
        QStringLiteral("us"));
    const QCommandLineOption faultOption(QStringLiteral("fault"),
                                         QStringLiteral("Inject a fault; see above. Repeatable."),
                                         QStringLiteral("fault"));
    const QCommandLineOption replugOption(
        QStringLiteral("replug-after"),
        QStringLiteral("After D (restart into the bootloader) the device comes back after this "
                       "many milliseconds: as the bootloader when it is emulated, else as the "
                       "fan emulator again; the fan also returns this long after the "
                       "bootloader started a firmware. 0 keeps them away (default 2000)."),
        QStringLiteral("ms"));
    const QCommandLineOption noFanOption(
        QStringLiteral("no-fan"),
        QStringLiteral("Start without the fan emulator on the bus (with --bootloader: the "
                       "board sits in its bootloader)."));
    // The 16 is typed by hand, while the check below uses DeviceLab::kMaxBoards; change them
    // together.
    const QCommandLineOption fansOption(
        QStringLiteral("fans"),
        QStringLiteral("How many fan emulators are on the bus, 1 to 16 (default 1): "
                       "/dev/ttyACM<n> each, the first free names."),
        QStringLiteral("n"));
    const QCommandLineOption noModemOption(
        QStringLiteral("no-modem-control"),
        QStringLiteral("Ports do not emulate DTR/RTS (setting them fails, as on a pty); reads "
                       "and writes then go straight to the device instead of through "
                       "umockdev's one ioctl thread, which all fans share."));
    const QCommandLineOption traceOption(
        QStringLiteral("trace"), QStringLiteral("Print every command the device receives to "
                                                "standard error."));
    parser.addOptions({firmwareOption, serialOption, curveOption, curveFileOption, flagsOption,
                       dutyOption, sweepOption, latencyOption, jitterOption, eraseOption,
                       faultOption, replugOption, noFanOption, fansOption, noModemOption,
                       traceOption});
    // Both must register before parser.parse(), which reports an unregistered option as an error.
    bootloader.addTo(parser);
    rs485.addTo(parser);

    // parse(), unlike process(), returns on a bad option instead of ending the program, so the
    // caller gets the message. In exchange, help and version have to be handled by hand below.
    if (!parser.parse(own)) {
        *error = parser.errorText();
        return false;
    }
    // Both print and end the process.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    firmware = parser.value(firmwareOption);
    if (firmware == QLatin1String("none"))
        firmware.clear();
    // Empty when the option is left out; applyTo() then leaves the serial numbers alone.
    serial = parser.value(serialOption);
    trace = parser.isSet(traceOption);
    fanAtStart = !parser.isSet(noFanOption);
    modemControl = !parser.isSet(noModemOption);
    if (!bootloader.read(parser, error))
        return false;
    auto bad = [&](const QCommandLineOption &option) {
        *error =
            tr("Invalid value for --%1: %2").arg(option.names().constFirst(), parser.value(option));
        return false;
    };
    // An option left out keeps the default in *out.
    auto number = [&](const QCommandLineOption &option, auto *out, auto low, auto high) {
        return !parser.isSet(option) || toNumber(parser.value(option), out, low, high);
    };
    if (parser.isSet(curveOption) && !parseCurve(parser.value(curveOption), &curve))
        return bad(curveOption);
    // With both options given the file wins, because parseCurve() clears the points that --curve
    // stored.
    if (parser.isSet(curveFileOption) && !readCurveFile(parser.value(curveFileOption), &curve))
        return bad(curveFileOption);
    if (!number(flagsOption, &flags, 0, 3))
        return bad(flagsOption);
    if (!number(dutyOption, &duty, 0.0, 100.0))
        return bad(dutyOption);
    // The option is in seconds and the member in milliseconds. The default is converted first so
    // that it survives when the option is left out: 40000 becomes 40.0 and then 40000 again. The
    // lower limit of 0.01 s keeps a given period at 10 ms or so rather than 0, and the upper one,
    // 86400000 ms, still fits an int.
    double sweepSeconds = sweepMs / 1000.0;
    if (!number(sweepOption, &sweepSeconds, 0.01, 86400.0))
        return bad(sweepOption);
    sweepMs = int(sweepSeconds * 1000);
    if (!number(latencyOption, &latencyMicros, 0, 10000000))
        return bad(latencyOption);
    // Left out, the jitter stays at -1 and reaches setLatencyMicros() like that, distinct from a
    // given 0, which asks for no jitter.
    if (!number(jitterOption, &jitterMicros, 0, 10000000))
        return bad(jitterOption);
    if (!number(eraseOption, &eraseMicros, 0, 10000000))
        return bad(eraseOption);
    if (!number(replugOption, &replugAfterMs, 0, 3600000))
        return bad(replugOption);
    if (!number(fansOption, &fans, 1, DeviceLab::kMaxBoards))
        return bad(fansOption);
    const QStringList faultTexts = parser.values(faultOption);
    for (const QString &faultText : faultTexts) {
        QString why;
        // Failure shows in why, not in the returned fault, so why has to be looked at before the
        // fault is stored.
        const FanFault fault = FanFault::parse(faultText, &why);
        if (!why.isEmpty()) {
            *error = tr("Invalid fault: %1").arg(why);
            return false;
        }
        faults << fault;
    }
    if (!rs485.read(parser, error))
        return false;
    // Checked last, so a bad option is reported ahead of a missing command. A command given
    // without "--" in front also ends up here.
    if (command.isEmpty()) {
        *error = tr("No command given. Usage: vorlan2-sim [options] -- COMMAND [ARGS...]");
        return false;
    }
    return true;
}

int SimOptions::boards() const
{
    // One fan and three emulated bootloaders make three boards; without bootloader emulation the
    // count is ignored. --no-fan does not lower the number, since it affects fanAtStart and not
    // fans.
    return bootloader.emulated ? std::max(fans, bootloader.count) : fans;
}

void SimOptions::applyTo(DeviceLab &lab) const
{
    lab.setFanModemControl(modemControl);
    // The loop follows the boards the lab really has, not boards().
    for (int board = 0; board < lab.boardCount(); ++board)
        applyTo(lab, board);
}

void SimOptions::applyTo(DeviceLab &lab, int board) const
{
    FanEmulatorModel &fan = lab.fan(board);
    if (!serial.isEmpty()) {
        // The USB serial number is part of the device's udev record.
        fan.setSerialNumber(DeviceLab::boardSerial(serial, board));
        // A fan already on the bus is plugged in anew so that its record shows the new number. One
        // that is not plugged, as with --no-fan, stays off the bus.
        if (lab.isFanPlugged(board)) {
            lab.unplugFan(board);
            lab.plugFan(board);
        }
    }
    fan.setFirmwareVersion(firmware);
    // No points means that no curve was asked for, and the model keeps its own.
    if (!curve.isEmpty())
        fan.setCurve(curve);
    if (flags >= 0)
        fan.setFlags(flags);
    // Zero is a valid fixed duty, hence >= 0.0; just the initial -1.0 selects the sweep. When
    // --duty is given, --sweep has no effect.
    if (duty >= 0.0)
        fan.setDutyPercent(duty);
    else
        fan.setDutySweep(sweepMs);
    fan.setLatencyMicros(latencyMicros, jitterMicros);
    fan.setFlashEraseMicros(eraseMicros);
    for (const FanFault &fault : faults)
        fan.injectFault(fault);
    BootloaderModel &model = lab.bootloader(board);
    bootloader.applyTo(model, board);
    // --serial also numbers the bootloaders unless they were given a serial of their own. It comes
    // after bootloader.applyTo() so that this number is the last one set.
    if (!serial.isEmpty() && !bootloader.serialGiven)
        model.setSerialNumber(DeviceLab::boardSerial(serial, board));
    if (trace) {
        // With several boards, each line says whose it is.
        const QByteArray who =
            lab.boardCount() > 1 ? QByteArray::number(board) + ' ' : QByteArray();
        // The prefix is captured by value because the observer is called after this function has
        // returned. Percent-encoding keeps a command on one line and its control bytes visible:
        // "k" with a carriage return prints as "k%0D". The characters in the list stay readable as
        // they are.
        fan.setCommandObserver([who](const QByteArray &line) {
            std::fprintf(stderr, "vorlan2-sim: %s<- %s\n", who.constData(),
                         line.toPercentEncoding(" ;,.:-").constData());
        });
        model.setTraceObserver([who](const QByteArray &text) {
            std::fprintf(stderr, "vorlan2-sim: %sbootloader <- %s\n", who.constData(),
                         text.constData());
        });
    }
}
