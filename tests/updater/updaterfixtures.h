#pragma once

#include "firmwarepackagecodec.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QMetaType>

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

// How a package file changes under a flash that has begun.
enum class FileChange
{
    Truncated,   // cut to nothing, in place
    Overwritten, // another image over the same bytes, in place
};

// Applies change to the package at path, whose image is imageSize bytes at
// its end; false when the file cannot be changed.
inline bool changePackage(const QString &path, FileChange change, int imageSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    if (change == FileChange::Truncated)
        return file.resize(0);
    QByteArray other(imageSize, '\x5a');
    return file.seek(file.size() - imageSize) && file.write(other) == imageSize;
}
} // namespace UpdaterFixtures

Q_DECLARE_METATYPE(UpdaterFixtures::FileChange)
