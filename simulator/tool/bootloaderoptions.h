#pragma once

#include "bootloaderfault.h"
#include "bootloadermodel.h"
#include "bootloadertiming.h"

#include <QCommandLineOption>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QVector>

class QCommandLineParser;

// vorlan2-sim's options for the emulated USB HID bootloader: whether it is on
// the bus, what it says about itself, its timing and its faults.
class BootloaderOptions
{
    Q_DECLARE_TR_FUNCTIONS(BootloaderOptions)

public:
    BootloaderOptions();

    void addTo(QCommandLineParser &parser) const;
    // False with a message in *error for a value out of range.
    bool read(const QCommandLineParser &parser, QString *error);
    // `board` counts the serial number on (DeviceLab::boardSerial()).
    void applyTo(BootloaderModel &model, int board = 0) const;

    // --bootloader: on the bus from the start.
    bool atStart = false;
    // The bootloader is part of the emulated board (unless --no-bootloader).
    bool emulated = true;
    // --bl-serial given; otherwise the board's serial number applies.
    bool serialGiven = false;
    // --bootloaders: the boards that have one, from the first.
    int count = 1;

    // The lines that --help adds to the description.
    static QString helpText();

private:
    static bool parseTiming(const QString &text, BootloaderTiming *timing);
    static bool isPrintable(const QString &text, int maxLength);

    QCommandLineOption m_bootloader;
    QCommandLineOption m_product;
    QCommandLineOption m_serial;
    QCommandLineOption m_board;
    QCommandLineOption m_space;
    QCommandLineOption m_spaceBase;
    QCommandLineOption m_description;
    QCommandLineOption m_storage;
    QCommandLineOption m_noBulk;
    QCommandLineOption m_noFirmware;
    QCommandLineOption m_quirk;
    QCommandLineOption m_statusInput;
    QCommandLineOption m_timing;
    QCommandLineOption m_fault;
    QCommandLineOption m_noBootloader;
    QCommandLineOption m_count;

    QString m_productValue = QString::fromLatin1(BootloaderModel::kDefaultProduct);
    QString m_serialValue = QString::fromLatin1(BootloaderModel::kDefaultSerial);
    quint32 m_boardValue = BootloaderModel::kDefaultBoardId;
    quint32 m_spaceValue = BootloaderModel::kDefaultSpace;
    bool m_spaceBaseValue = false;
    QByteArray m_descriptionValue = BootloaderModel::kDefaultDescription;
    BootloaderModel::StorageHint m_hint = BootloaderModel::StorageHint::Erasable;
    bool m_bulk = true;
    bool m_firmware = true;
    bool m_statusInputs = false;
    BootloaderTiming m_timingValue;
    QVector<BootloaderFault> m_faults;
};
