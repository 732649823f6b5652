#pragma once

#include "datapackagecodec.h"
#include "firmwarepackagecodec.h"

#include <QCoreApplication>
#include <QString>

class QIODevice;

// The user's words for a refused package, in the workers' translation context
// so that every worker and the window show the same texts. In all of them %1
// is the package's file name without its directories.
class PackageMessages
{
    Q_DECLARE_TR_FUNCTIONS(zarada_worker)

public:
    // The last path component of the device's file name; empty for devices
    // that are not files.
    static QString fileName(const QIODevice *device);

    static QString firmware(FirmwarePackageCodec::Error error, const QString &fileName);
    static QString otherBoard(const QString &fileName);
    // The image is excess bytes larger than the space the bootloader offers.
    static QString tooLarge(const QString &fileName, qint64 excess);
    // The image is empty or starts with nothing but padding.
    static QString noStart(const QString &fileName);

    // deviceError is the device's error string, shown for a short read.
    static QString data(DataPackageCodec::Error error, const QString &fileName,
                        const QString &deviceError);
};
