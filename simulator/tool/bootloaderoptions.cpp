/*
 * Turns the command line into the settings of the emulated USB HID bootloader. The order of calls
 * is fixed: addTo() registers the options, the parser processes the command line, read() checks
 * the values and stores them in the members, and applyTo() hands those members to a model. A value
 * option that is absent leaves its default in place. read() stops at the first bad value with some
 * members already changed, so they count only after it returns true.
 */
#include "bootloaderoptions.h"

#include "devicelab.h"

#include <QCommandLineParser>
#include <QStringList>

namespace {
// The bootloader's flash is at most this large in the lab.
constexpr quint32 kMaxSpace = 16u * 1024 * 1024;
// A USB string descriptor holds at most 126 characters.
constexpr int kMaxUsbString = 126;
// 60 seconds. It fits an int, which keeps the cast in parseTiming() lossless.
constexpr int kMaxTimingMicros = 60000000;

// Keys and defaults are plain text here: a key added or renamed in parseTiming() has to be changed
// in this text by hand as well.
const char kHelp[] =
    "The USB HID bootloader (vendor Tessel Works, /dev/hidraw<n> and its usbfs node)\n"
    "takes part unless --no-bootloader is given: \"D\" brings it up instead of the\n"
    "fan (after --replug-after), a restart (reboot 4) brings it back after its\n"
    "restart time, and starting a complete firmware (reboot 5) brings the fan back\n"
    "(after --replug-after). The fan then identifies with the version that the\n"
    "flashed image carries: the first \"fw <version>\" in it, as in the sample\n"
    "packages (build/simulator/samples/vorlan2-fw-3.3Z.dfu: \"fw 3.3Z\"); an image\n"
    "without one leaves the version as it was.\n"
    "\n"
    "Bootloader faults (--bl-fault, repeatable): KIND[@SKIP][*COUNT|*all][=VALUE]\n"
    "  KIND    eraseerror, blockerror (VALUE: the error code, default 1),\n"
    "          statusfail, featurefail (input status reads still work),\n"
    "          emptystatus, busy (VALUE: state bits, default 0x10), bulkfail,\n"
    "          unplug (when a data block arrives)\n"
    "  SKIP    events of the kind that pass untouched first (erases, data\n"
    "          blocks, status reads or bulk transfers)\n"
    "Examples: blockerror@10=5, bulkfail, unplug@40, busy*3\n"
    "Timing (--bl-timing): \"instant\", or KEY=MICROSECONDS[,...] with the keys\n"
    "frame (1000), control (1000), erase (per KiB, 30000), program (per 512-byte\n"
    "block, 2000), packet (per 64-byte bulk packet, 50) and restart (300000).";

// The number is parsed in 64 bits, so one too large for quint32 is caught by the range test
// instead of being cut: "0x100000000" becomes 4294967296 and fails against 0xFFFFFFFF. *out is
// written only on success, so a default stored there survives a bad value.
bool toUnsigned(const QString &text, quint32 low, quint32 high, quint32 *out)
{
    bool ok = false;
    // Base 0: "0x56320001" and decimal alike.
    const qulonglong value = text.toULongLong(&ok, 0);
    // Empty text and trailing letters clear ok. With base 0 a leading zero means octal, so "010"
    // passes as 8.
    if (!ok || value < low || value > high)
        return false;
    *out = quint32(value);
    return true;
}
} // namespace

BootloaderOptions::BootloaderOptions()
    : m_bootloader(QStringLiteral("bootloader"),
                   QStringLiteral("Put the USB HID bootloader on the bus from the start.")),
      m_product(QStringLiteral("bl-product"),
                QStringLiteral("Bootloader product string (default \"TS DFU Interface\"; the "
                               "updater accepts \"RL DFU\", \"TS DFU MS\", \"TS HID Interface\" "
                               "and \"TS DFU Interface\")."),
                QStringLiteral("text")),
      m_serial(QStringLiteral("bl-serial"),
               QStringLiteral("Bootloader serial number (default: that of --serial, as both run "
                              "on one board, else VL2F-000417), or \"none\"."),
               QStringLiteral("text")),
      m_board(QStringLiteral("bl-board"),
              QStringLiteral("Board identifier in the status (default 0x56320001)."),
              QStringLiteral("id")),
      m_space(QStringLiteral("bl-space"),
              QStringLiteral("Bytes of the application area (default 114688)."),
              QStringLiteral("bytes")),
      m_spaceBase(QStringLiteral("bl-space-base"),
                  QStringLiteral("Report the space as an address above 0x08000000.")),
      m_description(QStringLiteral("bl-description"),
                    QStringLiteral("Description text (default \"Vorlan2 bootloader 1.4\")."),
                    QStringLiteral("text")),
      m_storage(QStringLiteral("bl-storage"),
                QStringLiteral("Description ending: S (configuration storage erasable, the "
                               "default), E (not erasable) or none."),
                QStringLiteral("S|E|none")),
      m_noBulk(QStringLiteral("no-bulk"),
               QStringLiteral("No vendor interface with a bulk endpoint: images go in reports.")),
      m_noFirmware(QStringLiteral("bl-no-firmware"),
                   QStringLiteral("The flash holds no complete firmware to start.")),
      m_quirk(QStringLiteral("bl-quirk"),
              QStringLiteral("Status reads as feature reports fail; as input reports they work.")),
      m_statusInput(QStringLiteral("bl-status-input"),
                    QStringLiteral("Answer every command with the status as an input report.")),
      m_timing(QStringLiteral("bl-timing"), QStringLiteral("Bootloader timing; see above."),
               QStringLiteral("timing")),
      m_fault(QStringLiteral("bl-fault"),
              QStringLiteral("Inject a bootloader fault; see above. Repeatable."),
              QStringLiteral("fault")),
      m_noBootloader(QStringLiteral("no-bootloader"),
                     QStringLiteral("A board without the bootloader: \"D\" brings the fan "
                                    "emulator itself back (after --replug-after).")),
      m_count(QStringLiteral("bootloaders"),
              QStringLiteral("How many boards have the bootloader, 1 to 16 (default 1): "
                             "/dev/hidraw0, /dev/hidraw1, ..., each on a USB device of its own "
                             "with the serial number counted on (VL2F-000417, VL2F-000418, "
                             "...). The bootloader options apply to every one."),
              QStringLiteral("n"))
{
}

QString BootloaderOptions::helpText()
{
    return QString::fromLatin1(kHelp);
}

// Must run before the parser processes the command line, as QCommandLineParser knows only the
// options added to it. A new option belongs in this list and, if it makes no sense without a
// bootloader, in the list in read() too.
void BootloaderOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOptions({m_bootloader, m_product, m_serial, m_board, m_space, m_spaceBase,
                       m_description, m_storage, m_noBulk, m_noFirmware, m_quirk, m_statusInput,
                       m_timing, m_fault, m_noBootloader, m_count});
}

// The length counts UTF-16 units, as a USB string descriptor does: 126 of them take 252 bytes plus
// a 2-byte header, within the 255 that its length byte can express. Empty text passes, so callers
// that need content test for it themselves.
bool BootloaderOptions::isPrintable(const QString &text, int maxLength)
{
    if (text.size() > maxLength)
        return false;
    for (const QChar c : text) {
        if (!c.isPrint())
            return false;
    }
    return true;
}

// Changes just the fields that are named: "erase=0,program=500" sets eraseMicrosPerKiB to 0 and
// blockProgramMicros to 500 and leaves the other four as they came in. Fields are written while
// parsing, so a later bad entry returns false with the earlier ones already stored. A repeated key
// takes its last value.
bool BootloaderOptions::parseTiming(const QString &text, BootloaderTiming *timing)
{
    if (text == QLatin1String("instant")) {
        *timing = BootloaderTiming::instant();
        return true;
    }
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed();
        quint32 value = 0;
        // Taking everything after the first '=' keeps any further one, so "erase=1=2" yields
        // "1=2", which is not a number. An entry without '=' has an empty value and fails too.
        if (!toUnsigned(part.section(QLatin1Char('='), 1).trimmed(), 0, kMaxTimingMicros, &value))
            return false;
        int *field = key == QLatin1String("frame")     ? &timing->frameMicros
                     : key == QLatin1String("control") ? &timing->controlMicros
                     : key == QLatin1String("erase")   ? &timing->eraseMicrosPerKiB
                     : key == QLatin1String("program") ? &timing->blockProgramMicros
                     : key == QLatin1String("packet")  ? &timing->bulkPacketMicros
                     : key == QLatin1String("restart") ? &timing->restartMicros
                                                       : nullptr;
        if (!field)
            return false;
        *field = int(value);
    }
    // Empty parts were skipped, so "erase=0," is accepted, but a lone "," leaves nothing to set
    // and fails.
    return !parts.isEmpty();
}

bool BootloaderOptions::read(const QCommandLineParser &parser, QString *error)
{
    // Returns false so that a check can set the message and leave read() in one statement.
    auto bad = [&](const QCommandLineOption &option) {
        *error =
            tr("Invalid value for --%1: %2").arg(option.names().constFirst(), parser.value(option));
        return false;
    };
    atStart = parser.isSet(m_bootloader);
    emulated = !parser.isSet(m_noBootloader);
    // Every option but --no-bootloader itself, so "--no-bootloader --bl-space 4096" is an error
    // instead of the space being silently ignored.
    const QList<const QCommandLineOption *> all = {
        &m_bootloader, &m_product,     &m_serial,  &m_board,  &m_space,
        &m_spaceBase,  &m_description, &m_storage, &m_noBulk, &m_noFirmware,
        &m_quirk,      &m_statusInput, &m_timing,  &m_fault,  &m_count};
    for (const QCommandLineOption *option : all) {
        if (!emulated && parser.isSet(*option)) {
            *error = tr("--no-bootloader and --%1 contradict each other")
                         .arg(option->names().constFirst());
            return false;
        }
    }

    if (parser.isSet(m_count)) {
        bool ok = false;
        count = parser.value(m_count).toInt(&ok);
        if (!ok || count < 1 || count > DeviceLab::kMaxBoards)
            return bad(m_count);
    }
    if (parser.isSet(m_product)) {
        m_productValue = parser.value(m_product);
        if (m_productValue.isEmpty() || !isPrintable(m_productValue, kMaxUsbString))
            return bad(m_product);
    }
    serialGiven = parser.isSet(m_serial);
    // An empty value is refused, so "none" is the one way to ask for a board without a serial
    // number.
    if (serialGiven) {
        m_serialValue = parser.value(m_serial);
        if (m_serialValue == QLatin1String("none"))
            m_serialValue.clear();
        else if (m_serialValue.isEmpty() || !isPrintable(m_serialValue, kMaxUsbString))
            return bad(m_serial);
    }
    if (parser.isSet(m_board) && !toUnsigned(parser.value(m_board), 0, 0xFFFFFFFFu, &m_boardValue))
        return bad(m_board);
    if (parser.isSet(m_space) && !toUnsigned(parser.value(m_space), 1, kMaxSpace, &m_spaceValue))
        return bad(m_space);
    if (parser.isSet(m_description)) {
        // A character outside Latin-1 does not survive the round trip through toLatin1(), which
        // shows as a difference from the text. One Latin-1 character is one byte, so the limit in
        // characters is also the limit in bytes. Empty text is accepted.
        const QString text = parser.value(m_description);
        // Latin-1 only, and it must fit the report.
        if (!isPrintable(text, BootloaderModel::kDescriptionBytes) ||
            QString::fromLatin1(text.toLatin1()) != text)
            return bad(m_description);
        m_descriptionValue = text.toLatin1();
    }
    if (parser.isSet(m_storage)) {
        const QString hint = parser.value(m_storage);
        if (hint == QLatin1String("S"))
            m_hint = BootloaderModel::StorageHint::Erasable;
        else if (hint == QLatin1String("E"))
            m_hint = BootloaderModel::StorageHint::Protected;
        else if (hint == QLatin1String("none"))
            m_hint = BootloaderModel::StorageHint::None;
        else
            return bad(m_storage);
    }
    if (parser.isSet(m_timing) && !parseTiming(parser.value(m_timing), &m_timingValue))
        return bad(m_timing);
    m_spaceBaseValue = parser.isSet(m_spaceBase);
    // --no-bulk and --bl-no-firmware switch something off, hence the inversion: without the option
    // the member is true.
    m_bulk = !parser.isSet(m_noBulk);
    m_firmware = !parser.isSet(m_noFirmware);
    m_statusInputs = parser.isSet(m_statusInput);
    // Starting from an empty list keeps a second read() from adding to the faults of the first.
    m_faults.clear();
    if (parser.isSet(m_quirk))
        m_faults << BootloaderFault::make(BootloaderFault::FeatureStatusFails);
    // values() gives each occurrence of this repeatable option in order, where value() gives only
    // the last.
    const QStringList faultTexts = parser.values(m_fault);
    for (const QString &faultText : faultTexts) {
        QString why;
        const BootloaderFault fault = BootloaderFault::parse(faultText, &why);
        if (!why.isEmpty()) {
            *error = tr("Invalid bootloader fault: %1").arg(why);
            return false;
        }
        m_faults << fault;
    }
    return true;
}

// Changes no member, so one set of options can configure several models, each with its own board
// number for the serial. m_serialValue is set whether or not --bl-serial was given; serialGiven is
// what tells a caller that the board's own serial number should apply instead.
void BootloaderOptions::applyTo(BootloaderModel &model, int board) const
{
    model.setProduct(m_productValue);
    model.setSerialNumber(DeviceLab::boardSerial(m_serialValue, board));
    model.setBoardId(m_boardValue);
    model.setSpace(m_spaceValue);
    model.setFirmwareValid(m_firmware);
    model.setSpaceWithFlashBase(m_spaceBaseValue);
    model.setDescription(m_descriptionValue);
    model.setStorageHint(m_hint);
    model.setBulkInterface(m_bulk);
    model.setStatusInputReports(m_statusInputs);
    model.setTiming(m_timingValue);
    for (const BootloaderFault &fault : m_faults)
        model.injectFault(fault);
}
