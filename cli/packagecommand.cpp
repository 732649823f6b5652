/*
 * Reads one package file and reports its contents as text lines and a result object. configure()
 * stores the single file name, then start() runs the whole reading in show() and passes its status
 * on through finished(). show() tries the firmware format first and goes on to the data format
 * when the header says the file is something else. Failures pass through one helper, so a refusal
 * gives a message, a result with the error, and CliExit_Usage.
 */
#include "packagecommand.h"

#include "cliexit.h"
#include "clioutput.h"
#include "filenamecodec.h"
#include "datapackagecodec.h"
#include "firmwarepackagecodec.h"
#include "packagemessages.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMetaObject>

namespace {
QString hex32(quint32 value)
{
    // The prefix stays outside toUpper(), so that the x remains small while the digits become
    // capitals: 0x1a2b gives "0x00001A2B", padded with zeros to eight digits.
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}
} // namespace

void PackageCommand::addOptions(QCommandLineParser &parser)
{
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The .dfu package."));
}

bool PackageCommand::configure(const QCommandLineParser &parser, QString *error)
{
    if (parser.positionalArguments().size() != 1) {
        *error = tr("Name one package file.");
        return false;
    }
    m_file = parser.positionalArguments().constFirst();
    return true;
}

void PackageCommand::start()
{
    const int status = show();
    // The package has been read by now. Queuing the signal lets start() return to its caller
    // before finished() is delivered from the event loop.
    QMetaObject::invokeMethod(
        this, [this, status] { emit finished(status); }, Qt::QueuedConnection);
}

int PackageCommand::show()
{
    // Opened and inspected by a path Qt can spell; named as given.
    const QString path = FileNameCodec::pathForQt(m_file);
    QFile file(path);
    const QString name = CliOutput::escaped(QFileInfo(m_file).fileName());
    // Returns the status it reports, so that a failing branch can end with return refuse(...) and
    // the printed error and the exit status stay in step.
    const auto refuse = [this](const QString &message) {
        out.message(message);
        out.result(QStringLiteral("package"), CliExit_Usage,
                   QJsonObject{{QStringLiteral("error"), message}});
        return CliExit_Usage;
    };
    // A FIFO or a device would block the read or never end.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return refuse(tr("Cannot read %1: %2")
                          .arg(CliOutput::escaped(m_file),
                               !QFileInfo::exists(path)   ? tr("No such file")
                               : QFileInfo(path).isFile() ? file.errorString()
                                                          : tr("not a regular file")));

    const FirmwarePackageCodec::Header header = FirmwarePackageCodec::readHeader(file);
    if (header.error == FirmwarePackageCodec::Error::None) {
        const FirmwarePackageCodec::Body body = FirmwarePackageCodec::readText(file, header);
        if (body.error != FirmwarePackageCodec::Error::None)
            return refuse(PackageMessages::firmware(body.error, name));
        out.data(tr("Kind: firmware"));
        out.data(tr("Board: %1").arg(hex32(header.boardId)));
        // The text is the package maker's: escaped, so that it cannot clear
        // the screen, set the title or print a line of its own.
        out.data(tr("Text: %1").arg(CliOutput::escaped(body.text)));
        out.data(tr("Image size: %1 bytes").arg(body.imageSize));
        // The result carries the text as read; the escaping above is for the printed line.
        out.result(QStringLiteral("package"), CliExit_Ok,
                   QJsonObject{{QStringLiteral("kind"), QStringLiteral("firmware")},
                               {QStringLiteral("board"), hex32(header.boardId)},
                               {QStringLiteral("text"), body.text},
                               {QStringLiteral("imageSize"), body.imageSize}});
        return CliExit_Ok;
    }
    // NotFirmwarePackage is the one header error that leaves room for another format. Any other is
    // reported as a firmware error at once, since trying the data codec then would hide the real
    // reason.
    if (header.error != FirmwarePackageCodec::Error::NotFirmwarePackage)
        return refuse(PackageMessages::firmware(header.error, name));

    // readHeader() has read from this same file, so the data codec needs the position back at the
    // first byte.
    file.seek(0);
    const DataPackageCodec::Content content = DataPackageCodec::read(file);
    if (content.error == DataPackageCodec::Error::NotDataPackage)
        return refuse(tr("%1 is neither a firmware nor a data package").arg(name));
    if (content.error != DataPackageCodec::Error::None)
        return refuse(PackageMessages::data(content.error, name, file.errorString()));
    out.data(tr("Kind: data"));
    out.data(tr("Text: %1").arg(CliOutput::escaped(content.text)));
    QJsonArray blocks;
    for (const DataPackageEntry &entry : content.entries) {
        out.data(tr("Block: %1 bytes at %2").arg(entry.length).arg(hex32(entry.address)));
        blocks.append(QJsonObject{{QStringLiteral("address"), hex32(entry.address)},
                                  {QStringLiteral("size"), qint64(entry.length)}});
    }
    out.result(QStringLiteral("package"), CliExit_Ok,
               QJsonObject{{QStringLiteral("kind"), QStringLiteral("data")},
                           {QStringLiteral("text"), content.text},
                           {QStringLiteral("blocks"), blocks}});
    return CliExit_Ok;
}
