/*
 * Pins the exact wording shown for refused firmware and data packages, and the rounding of the
 * progress percentage. The tables pair a codec error with its full message, so rewording a message
 * or moving an error to another one fails a row. The calls go straight to PackageMessages and to a
 * static function of zarada_worker, so no worker is created.
 */
#include "packagemessages.h"
#include "zarada_worker.h"

#include <QBuffer>
#include <QFile>
#include <QtTest>

using FwError = FirmwarePackageCodec::Error;
using DataError = DataPackageCodec::Error;
// Both codecs have their own Error type, and each needs its own declaration to be used as a table
// column.
Q_DECLARE_METATYPE(FirmwarePackageCodec::Error)
Q_DECLARE_METATYPE(DataPackageCodec::Error)

// The texts a refused package shows, and the progress figure both workers
// report; neither needs a device.
class TestPackageMessages : public QObject
{
    Q_OBJECT

private slots:
    void firmwareMessages_data();
    void firmwareMessages();
    void dataMessages_data();
    void dataMessages();
    void fileNameWithoutDirectories();
    void progressPercent_data();
    void progressPercent();
};

void TestPackageMessages::firmwareMessages_data()
{
    QTest::addColumn<FwError>("error");
    QTest::addColumn<QString>("message");

    // Four different errors share this text: the user learns that the package is unusable, not
    // which check refused it.
    const QString invalid = QStringLiteral("Firmware package fw.dfu is invalid");
    QTest::newRow("too short") << FwError::TooShort << invalid;
    QTest::newRow("read failed") << FwError::ReadFailed << invalid;
    QTest::newRow("text past the end") << FwError::TextPastEnd << invalid;
    QTest::newRow("empty image") << FwError::EmptyImage << invalid;
    QTest::newRow("wrong magic") << FwError::NotFirmwarePackage
                                 << QStringLiteral("fw.dfu is not a firmware package");
}

void TestPackageMessages::firmwareMessages()
{
    QFETCH(FwError, error);
    QFETCH(QString, message);
    QCOMPARE(PackageMessages::firmware(error, QStringLiteral("fw.dfu")), message);
}

void TestPackageMessages::dataMessages_data()
{
    QTest::addColumn<DataError>("error");
    QTest::addColumn<QString>("message");

    QTest::newRow("invalid") << DataError::Invalid
                             << QStringLiteral("Data package d.dfu is invalid");
    // Of these rows, only this one shows the device's own error text, which dataMessages() passes
    // in for the others as well.
    QTest::newRow("short read") << DataError::ReadFailed
                                << QStringLiteral("Error reading from d.dfu: Device gone");
    QTest::newRow("not a data package")
        << DataError::NotDataPackage << QStringLiteral("File d.dfu is not a data package");
    // This message and the next leave the file name out, although it is passed in.
    QTest::newRow("no data") << DataError::NoData << QStringLiteral("Corrupted package - no data");
    QTest::newRow("no entries") << DataError::NoEntries << QStringLiteral("No data in the package");
    QTest::newRow("data missing") << DataError::DataMissing
                                  << QStringLiteral("File d.dfu is corrupted (data missing)");
    QTest::newRow("entry past the end")
        << DataError::EntryPastEnd
        << QStringLiteral("File d.dfu is corrupted (entry data missing)");
}

void TestPackageMessages::dataMessages()
{
    QFETCH(DataError, error);
    QFETCH(QString, message);
    QCOMPARE(PackageMessages::data(error, QStringLiteral("d.dfu"), QStringLiteral("Device gone")),
             message);
}

void TestPackageMessages::fileNameWithoutDirectories()
{
    // The file is never opened, so the path need not exist.
    QFile file(QStringLiteral("/some/dir/fw 3.3Z.dfu"));
    QCOMPARE(PackageMessages::fileName(&file), QStringLiteral("fw 3.3Z.dfu"));
    // A QBuffer is a QIODevice without a file name, and the result must then be empty.
    QBuffer buffer;
    QCOMPARE(PackageMessages::fileName(&buffer), QString());

    QCOMPARE(PackageMessages::otherBoard(QStringLiteral("a.dfu")),
             QStringLiteral("Incompatible hardware detected.\n"
                            "a.dfu firmware package is designed for a different board"));
    QCOMPARE(PackageMessages::tooLarge(QStringLiteral("a.dfu"), 1),
             QStringLiteral("The firmware a.dfu is 1 bytes bigger than the maximum amount of "
                            "space available."));
}

void TestPackageMessages::progressPercent_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");

    QTest::newRow("start") << qint64(0) << qint64(600) << 0;
    // 248 * 100 / 600 = 41.33 goes down to 41, while 352 gives 58.67 and goes up to 59.
    QTest::newRow("41.3 down") << qint64(248) << qint64(600) << 41;
    QTest::newRow("58.7 up") << qint64(352) << qint64(600) << 59;
    QTest::newRow("half rounds up") << qint64(1) << qint64(200) << 1;
    // 99 of 20000 is 0.495 percent. Rounding to a tenth first would give 0.5 and then wrongly 1.
    QTest::newRow("just under half") << qint64(99) << qint64(20000) << 0;
    QTest::newRow("all") << qint64(600) << qint64(600) << 100;
    // A total of zero counts as finished and must not lead to a division by zero.
    QTest::newRow("nothing to do") << qint64(0) << qint64(0) << 100;
    // Multiplying by 100 exceeds 32 bits here. One byte is still to be done, so 100 percent alone
    // does not prove completion.
    QTest::newRow("near 4 GiB") << qint64(0xFFFFFFFE) << qint64(0xFFFFFFFF) << 100;
}

void TestPackageMessages::progressPercent()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(zarada_worker::progressPercent(done, total), percent);
}

QTEST_GUILESS_MAIN(TestPackageMessages)
#include "tst_packagemessages.moc"
