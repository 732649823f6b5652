#pragma once

#include "firmwarepackagecodec.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// What the updater's device tests share: the bootloader product strings that
// the updater run accepts, images and the packages made of them.
namespace UpdaterFixtures {
inline QStringList bootloaderProducts()
{
    return {QStringLiteral("RL DFU"), QStringLiteral("TS DFU MS"),
            QStringLiteral("TS HID Interface"), QStringLiteral("TS DFU Interface")};
}

// Bytes of every value, the same again for the same seed.
inline QByteArray makeImage(int size, quint32 seed)
{
    QByteArray image(size, '\0');
    QRandomGenerator random(seed);
    for (char &byte : image)
        byte = static_cast<char>(random.bounded(256));
    return image;
}

// Writes a firmware package with the updater's own codec; the path, or an
// empty string when the file cannot be written.
inline QString writePackage(const QString &path, const QByteArray &image, quint32 board,
                            const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(FirmwarePackageCodec::build(board, text, image)) < 0)
        return QString();
    return path;
}
} // namespace UpdaterFixtures
