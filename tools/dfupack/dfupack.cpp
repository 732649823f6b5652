/*
 * Builds firmware and data packages from command-line options and prints what an existing package
 * holds. The run method picks the command from the first argument; each command then parses its
 * own options, and the two that build collect their bytes through readSource, have a codec lay
 * them out and save the result with writeOutput. The package layout is left to the codecs, and the
 * same codec readers serve both the show command and the check made after writing. Failures found
 * here are reported through fail, whose 1 becomes the exit code, while QCommandLineParser ends the
 * process itself on --help or an unknown option.
 */
#include "dfupack.h"

#include "datapackagecodec.h"
#include "firmwarepackagecodec.h"
#include "packagebytes.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextStream>
#include <QVector>

namespace {

// Far above any image a bootloader takes, far below what would strain memory.
constexpr qint64 kMaxSourceBytes = 64 * 1024 * 1024;

// Shown as the application description by the parser in run. It is converted with fromLatin1, so
// characters outside Latin-1 would come out garbled.
const char kOverview[] =
    "Builds firmware and data packages (.dfu) as the Vorlan2 updater reads them,\n"
    "and shows what a package holds.\n"
    "\n"
    "  vorlan2-dfupack firmware --board 0x1234ABCD --text \"fw 3.3Z\" --image image.bin -o "
    "out.dfu\n"
    "  vorlan2-dfupack firmware --board 0x1234ABCD --random-image 4096 -o test.dfu\n"
    "  vorlan2-dfupack data --text T --entry 0x100:file.bin --entry 0x800:random:64 -o out.dfu\n"
    "  vorlan2-dfupack show out.dfu\n"
    "\n"
    "'vorlan2-dfupack COMMAND --help' lists a command's options.";

QCommandLineOption outputOption()
{
    return QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Write the package to <file>."),
                              QStringLiteral("file"));
}

QCommandLineOption textOption(const char *description)
{
    return QCommandLineOption(QStringLiteral("text"), QString::fromLatin1(description),
                              QStringLiteral("text"));
}

// The default is text and goes through parseWord like a typed value, so a package built without
// --seed is repeatable too, and a seed may be given in hex.
QCommandLineOption seedOption()
{
    return QCommandLineOption(QStringLiteral("seed"),
                              QStringLiteral("Seed of the random bytes (default 1), so that a "
                                             "package can be made again byte for byte."),
                              QStringLiteral("n"), QStringLiteral("1"));
}

// The same count and seed give the same bytes, because the generator is seeded explicitly rather
// than from the system. The int cast holds since readSource caps the count at kMaxSourceBytes.
QByteArray randomBytes(qint64 count, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(int(count), Qt::Uninitialized);
    // One 32-bit draw per byte, of which the low eight bits are kept. Taking four bytes from each
    // draw would be faster but would change the package a given seed produces.
    for (char &byte : bytes)
        byte = char(generator.generate() & 0xFF);
    return bytes;
}

// Pads to eight digits, so 0x100 is shown as 0x00000100. Upper case is applied before the prefix
// is joined, which keeps the x small.
QString hexWord(quint32 value)
{
    return QStringLiteral("0x") +
           QString::number(value, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// Words for a reader error, made to follow a prefix such as "invalid firmware package: ". None
// gives an empty string, which refusalOf passes on as "not refused", so a new error code needs its
// own text here or writeOutput would stay silent about it.
QString describe(FirmwarePackageCodec::Error error)
{
    using Error = FirmwarePackageCodec::Error;
    switch (error) {
    case Error::None:
        break;
    case Error::TooShort:
        return QStringLiteral("shorter than 16 bytes");
    case Error::NotFirmwarePackage:
        return QStringLiteral("wrong magic");
    case Error::ReadFailed:
        return QStringLiteral("read error");
    case Error::TextPastEnd:
        return QStringLiteral("the text runs past the end of the file");
    case Error::EmptyImage:
        return QStringLiteral("no image after the text");
    case Error::TextTooLong:
        return QStringLiteral("the text is longer than 64 KiB");
    }
    return QString();
}

// Counterpart of the overload above for data packages, with the same rule that only an accepted
// package gives an empty string.
QString describe(DataPackageCodec::Error error)
{
    using Error = DataPackageCodec::Error;
    switch (error) {
    case Error::None:
        break;
    case Error::Invalid:
        return QStringLiteral("shorter than 20 bytes, or larger than 32-bit offsets reach");
    case Error::ReadFailed:
        return QStringLiteral("read error");
    case Error::NotDataPackage:
        return QStringLiteral("unknown type tag");
    case Error::NoData:
        return QStringLiteral("the data offset is at or past the end of the file");
    case Error::NoEntries:
        return QStringLiteral("no entries");
    case Error::DataMissing:
        return QStringLiteral("the table or the text runs past the end of the file");
    case Error::EntryPastEnd:
        return QStringLiteral("an entry runs past the end of the file");
    case Error::TooManyEntries:
        return QStringLiteral("more than 65536 entries");
    case Error::TextTooLong:
        return QStringLiteral("the text is longer than 64 KiB");
    }
    return QString();
}

// Needs just the first four bytes, so show can pass a peek of the file and refusalOf the whole
// package. Fewer than four bytes count as not firmware, and the callers then try the data reader.
bool isFirmwarePackage(const QByteArray &bytes)
{
    return bytes.size() >= 4 && PackageBytes::wordAt(bytes, 0) == FirmwarePackageCodec::kMagic;
}

// Why the updater would refuse a package this tool built; empty when it would
// not. Tests build such packages on purpose, so this is a note, not an error.
QString refusalOf(QByteArray package)
{
    // QBuffer takes a pointer to a non-const array, which is why the package is passed by value.
    QBuffer device(&package);
    device.open(QIODevice::ReadOnly);
    if (isFirmwarePackage(package)) {
        const FirmwarePackageCodec::Header header = FirmwarePackageCodec::readHeader(device);
        return describe(FirmwarePackageCodec::readText(device, header).error);
    }
    return describe(DataPackageCodec::read(device).error);
}

} // namespace

// Returns the process exit code: 0 on success, 1 on failure.
int DfuPack::run(const QStringList &arguments)
{
    const QString command = arguments.value(1);
    // Drops the command but keeps the program name, because QCommandLineParser skips the first
    // element as the name. "vorlan2-dfupack show out.dfu" reaches show as "vorlan2-dfupack
    // out.dfu".
    const QStringList rest = arguments.mid(0, 1) + arguments.mid(2);
    if (command == QLatin1String("firmware"))
        return firmware(rest);
    if (command == QLatin1String("data"))
        return data(rest);
    if (command == QLatin1String("show"))
        return show(rest);

    // Reached with no command, an unknown one, or an option such as --help in its place. process()
    // answers --help and --version and ends the program there, so fail below is left for a command
    // that is missing or unknown.
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kOverview));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("firmware, data or show"));
    parser.process(arguments);
    return fail(command.isEmpty() ? QStringLiteral("no command given; see --help")
                                  : QStringLiteral("unknown command %1; see --help").arg(command));
}

// Checks all options before reading the image, so a mistake on the command line costs no file
// access. Leaving out --text is allowed and gives an empty text.
int DfuPack::firmware(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Builds a firmware package: header with the board identifier, the text, the image."));
    parser.addHelpOption();
    const QCommandLineOption board(QStringLiteral("board"),
                                   QStringLiteral("Board identifier the package is built for."),
                                   QStringLiteral("id"));
    const QCommandLineOption text = textOption("Package text (Latin-1), shown before flashing.");
    const QCommandLineOption image(QStringLiteral("image"),
                                   QStringLiteral("The firmware image, as it goes into flash."),
                                   QStringLiteral("file"));
    const QCommandLineOption randomImage(QStringLiteral("random-image"),
                                         QStringLiteral("An image of <n> random bytes instead."),
                                         QStringLiteral("n"));
    const QCommandLineOption unpadded(
        QStringLiteral("unpadded-text"),
        QStringLiteral("Encode the text without Base64 '=' padding; zero bytes then align the "
                       "image (older packers did this)."));
    const QCommandLineOption seed = seedOption();
    const QCommandLineOption output = outputOption();
    parser.addOptions({board, text, image, randomImage, unpadded, seed, output});
    parser.process(arguments);

    quint32 boardId = 0;
    quint32 seedValue = 0;
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]));
    if (!parser.isSet(board) || !parseWord(parser.value(board), &boardId))
        return fail(QStringLiteral("--board needs a 32-bit number"));
    // Equal means both are set or neither is, and both cases are refused.
    if (parser.isSet(image) == parser.isSet(randomImage))
        return fail(QStringLiteral("give exactly one of --image and --random-image"));
    if (!parseWord(parser.value(seed), &seedValue))
        return fail(QStringLiteral("--seed needs a 32-bit number"));
    if (!parser.isSet(output))
        return fail(QStringLiteral("-o is missing"));
    const QString packageText = parser.value(text);
    // toLatin1 cannot keep a character outside Latin-1, so the round trip no longer matches. A
    // euro sign, for example, is refused here instead of being silently replaced in the package.
    if (QString::fromLatin1(packageText.toLatin1()) != packageText)
        return fail(QStringLiteral("the text must be Latin-1"));

    QByteArray imageBytes;
    // A random image is rewritten as a source string, so --random-image 4096 becomes "random:4096"
    // and readSource handles both options.
    const QString source = parser.isSet(image)
                               ? parser.value(image)
                               : QStringLiteral("random:") + parser.value(randomImage);
    // readSource has already printed the reason, so only the exit code is left to return.
    if (!readSource(source, seedValue, &imageBytes))
        return 1;
    const auto padding = parser.isSet(unpadded) ? FirmwarePackageCodec::Base64Padding::Omitted
                                                : FirmwarePackageCodec::Base64Padding::Kept;
    return writeOutput(parser.value(output),
                       FirmwarePackageCodec::build(boardId, packageText, imageBytes, padding))
               ? 0
               : 1;
}

// Blocks are read and stored in the order of the --entry options. Unlike the firmware command, it
// does not restrict the text to Latin-1.
int DfuPack::data(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Builds a data package: a table of blocks for the device's data storage, "
                       "a text, the blocks."));
    parser.addHelpOption();
    const QCommandLineOption text = textOption("Package text (UTF-8).");
    const QCommandLineOption entry(
        QStringLiteral("entry"),
        QStringLiteral("A block for target address <addr>, from a file or 'random:<n>' random "
                       "bytes. Repeat for more blocks; they are stored in this order."),
        QStringLiteral("addr:source"));
    const QCommandLineOption early(
        QStringLiteral("early"),
        QStringLiteral("Write the early form (one block to the end of the file), which the "
                       "updater still reads."));
    const QCommandLineOption seed = seedOption();
    const QCommandLineOption output = outputOption();
    parser.addOptions({text, entry, early, seed, output});
    parser.process(arguments);

    quint32 seedValue = 0;
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]));
    if (!parseWord(parser.value(seed), &seedValue))
        return fail(QStringLiteral("--seed needs a 32-bit number"));
    if (!parser.isSet(output))
        return fail(QStringLiteral("-o is missing"));
    const QStringList entryArguments = parser.values(entry);
    // Guarantees at least one block after the loop, and exactly one for the early form, which the
    // use of blocks[0] below depends on.
    if (parser.isSet(early) ? entryArguments.size() != 1 : entryArguments.isEmpty())
        return fail(parser.isSet(early) ? QStringLiteral("the early form takes exactly one --entry")
                                        : QStringLiteral("give at least one --entry"));

    QVector<DataPackageCodec::Block> blocks;
    qint64 total = 0;
    // The size of blocks is the index of the entry being read, and file blocks count too: with the
    // default seed 1, a random block that follows one file block uses seed 2. Reordering entries
    // therefore changes the random bytes.
    for (const QString &entryArgument : entryArguments) {
        // Splits at the first colon only, since the source may contain more: "0x800:random:64"
        // gives the address 0x800 and the source "random:64".
        const int colon = entryArgument.indexOf(QLatin1Char(':'));
        DataPackageCodec::Block block;
        if (colon < 0 || !parseWord(entryArgument.left(colon), &block.address))
            return fail(QStringLiteral("--entry %1: expected <addr>:<source>").arg(entryArgument));
        // Each random block gets its own seed, so two blocks differ.
        if (!readSource(entryArgument.mid(colon + 1), seedValue + quint32(blocks.size()),
                        &block.data))
            return 1;
        total += block.data.size();
        blocks.append(block);
    }
    // readSource limits each block on its own, so the sum needs its own check: two files of 40 MiB
    // pass one by one but are refused together.
    if (total > kMaxSourceBytes)
        return fail(QStringLiteral("the blocks come to more than %1 bytes").arg(kMaxSourceBytes));

    const QString packageText = parser.value(text);
    const QByteArray package =
        parser.isSet(early)
            ? DataPackageCodec::buildEarly(blocks[0].address, packageText, blocks[0].data)
            : DataPackageCodec::build(packageText, blocks);
    return writeOutput(parser.value(output), package) ? 0 : 1;
}

// Prints nothing to m_out until the package has been read without error, so a refused package
// leaves no partial listing.
int DfuPack::show(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows what a package holds, read as the updater reads it."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The package."));
    parser.process(arguments);
    if (parser.positionalArguments().size() != 1)
        return fail(QStringLiteral("show takes one file"));

    QFile file(parser.positionalArguments()[0]);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));

    // peek leaves the file position at the start, so whichever codec is chosen reads from the
    // first byte.
    if (isFirmwarePackage(file.peek(4))) {
        const FirmwarePackageCodec::Header header = FirmwarePackageCodec::readHeader(file);
        const FirmwarePackageCodec::Body body = FirmwarePackageCodec::readText(file, header);
        if (body.error != FirmwarePackageCodec::Error::None)
            return fail(QStringLiteral("invalid firmware package: %1").arg(describe(body.error)));
        m_out << "firmware package\n"
              << "board " << hexWord(header.boardId) << '\n'
              << "text " << body.text << '\n'
              << "image " << body.imageSize << " bytes at offset " << body.imageStart << '\n';
        return 0;
    }

    const DataPackageCodec::Content content = DataPackageCodec::read(file);
    // Kept apart from the other errors because the firmware magic was ruled out above, so the file
    // is neither kind rather than a damaged data package.
    if (content.error == DataPackageCodec::Error::NotDataPackage)
        return fail(QStringLiteral("neither a firmware nor a data package"));
    if (content.error != DataPackageCodec::Error::None)
        return fail(QStringLiteral("invalid data package: %1").arg(describe(content.error)));
    m_out << "data package\n"
          << "text " << content.text << '\n';
    for (const DataPackageEntry &e : content.entries) {
        m_out << "entry address " << hexWord(e.address) << " offset " << e.offset << " length "
              << e.length << '\n';
    }
    return 0;
}

// Accepts hex with a 0x prefix in either case, otherwise decimal. The base is explicit, so "010"
// is ten and not octal. Empty text, a stray character or a number above 32 bits, such as
// 0x100000000, returns false and leaves 0 in value.
bool DfuPack::parseWord(const QString &text, quint32 *value)
{
    bool ok = false;
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    *value = (hex ? text.mid(2) : text).toUInt(&ok, hex ? 16 : 10);
    return ok;
}

// Fills bytes from "random:<n>" or from a file of that path. On false the message is already
// printed and bytes may hold a partial read, so callers must stop.
bool DfuPack::readSource(const QString &source, quint32 seed, QByteArray *bytes)
{
    if (source.startsWith(QLatin1String("random:"))) {
        quint32 count = 0;
        // 7 is the length of "random:". A count of 0 is accepted and gives an empty array.
        if (!parseWord(source.mid(7), &count) || count > kMaxSourceBytes) {
            fail(QStringLiteral("%1: expected random:<n> with n up to %2")
                     .arg(source)
                     .arg(kMaxSourceBytes));
            return false;
        }
        *bytes = randomBytes(count, seed);
        return true;
    }
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1: %2").arg(source, file.errorString()));
        return false;
    }
    // Checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kMaxSourceBytes) {
        fail(QStringLiteral("%1 is larger than %2 bytes").arg(source).arg(kMaxSourceBytes));
        return false;
    }
    *bytes = file.readAll();
    // readAll has no way to report an error, so a failed read shows only as fewer bytes than the
    // file's size.
    if (bytes->size() != file.size()) {
        fail(QStringLiteral("cannot read %1: %2").arg(source, file.errorString()));
        return false;
    }
    return true;
}

// The result tells whether the file was saved, not whether the updater would take it: a refused
// package is still written, and the command still exits with 0.
bool DfuPack::writeOutput(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed open,
    // write or commit leaves an earlier package at that path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    const QString refusal = refusalOf(bytes);
    if (!refusal.isEmpty())
        m_err << "vorlan2-dfupack: note: the updater refuses this package: " << refusal << '\n';
    return true;
}

// Returns 1 so that a command can end with "return fail(...)". The bool helpers must call it and
// return false separately, because the 1 would convert to true.
int DfuPack::fail(const QString &message)
{
    m_err << "vorlan2-dfupack: " << message << '\n';
    m_err.flush();
    return 1;
}
