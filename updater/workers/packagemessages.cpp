/*
 * Turns refusal codes and a few measured facts about a package into translated sentences. The two
 * enum overloads return an empty string for Error::None, so a caller can pass on a codec's result
 * unchecked and test the text. The other functions build their sentence unconditionally, so the
 * caller must have found the fault first. Nothing is stored between calls.
 */
#include "packagemessages.h"

#include <QFileDevice>
#include <QFileInfo>

QString PackageMessages::fileName(const QIODevice *device)
{
    // The cast yields null both for a null pointer and for a device that is not a file, such as a
    // QBuffer.
    const auto *file = qobject_cast<const QFileDevice *>(device);
    return file ? QFileInfo(file->fileName()).fileName() : QString();
}

QString PackageMessages::firmware(FirmwarePackageCodec::Error error, const QString &fileName)
{
    using Error = FirmwarePackageCodec::Error;
    // Without a default label, a compiler that checks enum switches can point at a newly added
    // code.
    switch (error) {
    case Error::None:
        return QString();
    case Error::NotFirmwarePackage:
        return tr("%1 is not a firmware package").arg(fileName);
    case Error::TooShort:
    case Error::ReadFailed:
    case Error::TextPastEnd:
    case Error::EmptyImage:
    case Error::TextTooLong:
        break;
    }
    return tr("Firmware package %1 is invalid").arg(fileName);
}

QString PackageMessages::otherBoard(const QString &fileName)
{
    return tr("Incompatible hardware detected.\n"
              "%1 firmware package is designed for a different board")
        .arg(fileName);
}

QString PackageMessages::tooLarge(const QString &fileName, qint64 excess)
{
    return tr("The firmware %1 is %2 bytes bigger than the maximum amount of space available.")
        .arg(fileName)
        .arg(excess);
}

QString PackageMessages::noStart(const QString &fileName)
{
    return tr("The firmware %1 has no start: its image is empty or begins with padding only.")
        .arg(fileName);
}

QString PackageMessages::data(DataPackageCodec::Error error, const QString &fileName,
                              const QString &deviceError)
{
    using Error = DataPackageCodec::Error;
    switch (error) {
    case Error::None:
        return QString();
    case Error::Invalid:
    case Error::TooManyEntries:
    case Error::TextTooLong:
        return tr("Data package %1 is invalid").arg(fileName);
    case Error::ReadFailed:
        // The two-argument arg() fills both places in one pass, so a file name containing "%2" is
        // not itself filled in.
        return tr("Error reading from %1: %2").arg(fileName, deviceError);
    case Error::NotDataPackage:
        return tr("File %1 is not a data package").arg(fileName);
    case Error::NoData:
        return tr("Corrupted package - no data");
    case Error::NoEntries:
        return tr("No data in the package");
    case Error::DataMissing:
        return tr("File %1 is corrupted (data missing)").arg(fileName);
    case Error::EntryPastEnd:
        return tr("File %1 is corrupted (entry data missing)").arg(fileName);
    }
    return QString();
}
