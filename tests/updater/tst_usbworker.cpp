// The USB worker end to end: the real hidapi and libusb code of the HID
// transport against the simulated bootloader of the device lab.
#include "bootloaderfault.h"
#include "bootloaderflash.h"
#include "bootloadertiming.h"
#include "devicelab.h"
#include "dfustatus.h"
#include "firmwarepackagecodec.h"
#include "updaterfixtures.h"
#include "workerrecorder.h"
#include "workerpauses.h"
#include "zarada_usb_worker.h"

#include <QAtomicInt>
#include <QThread>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <memory>
#include <sys/stat.h>

namespace {
using UpdaterFixtures::FileChange;
using UpdaterFixtures::makeImage;
const QStringList kProducts = UpdaterFixtures::bootloaderProducts();
} // namespace

// Each case calls the worker's commands directly on the test's thread, and a command has ended
// when its call returns. What the worker reports is then read from the recorder, and what the
// device really got from the simulated bootloader. The two views are compared because a worker
// could report success for a flash that never arrived.
class tst_UsbWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void setupFindsTheBootloader_data();
    void setupFindsTheBootloader();
    void statusAndDescription();
    void statusThroughInputReportsWhenFeatureReadsFail();
    void checkfw_data();
    void checkfw();
    void flashWritesExactlyTheImage_data();
    void flashWritesExactlyTheImage();
    void bulkFailureFallsBackToReports_data();
    void bulkFailureFallsBackToReports();
    void bootloaderErrors_data();
    void bootloaderErrors();
    void neverBricks_data();
    void neverBricks();
    void waitForAddress_data();
    void waitForAddress();
    void abortDuringErase();
    void eraseConfigurationStorage();
    void refusedWhileBusy_data();
    void refusedWhileBusy();
    void reboot_data();
    void reboot();
    void commandsWithoutConnection();
    void packageChangedDuringFlash_data();
    void packageChangedDuringFlash();
    void imageWithoutStartIsNeverWritten_data();
    void imageWithoutStartIsNeverWritten();
    void imageAgainstTheSpace_data();
    void imageAgainstTheSpace();
    void stopDuringTheChecksPreventsTheErase();
    void stuckBootloaderWaitsEnd_data();
    void stuckBootloaderWaitsEnd();
    void packageThatIsNoRegularFile();

private:
    bool connectWorker();
    QString writePackage(const QByteArray &image, quint32 board = BootloaderModel::kDefaultBoardId,
                         const QString &text = QStringLiteral("fw 3.3Z"));
    void flashAndExpectOneEnd(const QString &package, bool expectSuccess);
    void verifyFlashHolds(const QByteArray &image);
    bool bootloaderIdle();

    // Members are destroyed in reverse order: the recorder before the worker it listens to, and
    // the worker before the lab that holds its device.
    std::unique_ptr<DeviceLab> m_lab;
    std::unique_ptr<zarada_usb_worker> m_worker;
    std::unique_ptr<WorkerRecorder> m_recorder;
    QTemporaryDir m_dir;
};

// One lab for the whole run: libusb keeps one context per process, which
// follows devices coming and going on a bus but not a bus replaced as a whole.
void tst_UsbWorker::initTestCase()
{
    m_lab = std::make_unique<DeviceLab>(DeviceLab::Bootloader);
    QVERIFY2(m_lab->isValid(), qPrintable(m_lab->errorString()));
}

// Each case starts with a freshly plugged, well-behaved bootloader holding a
// valid firmware.
void tst_UsbWorker::init()
{
    // The bootloader is changed while it is off the bus, so the worker meets it in its final
    // state. Tests that need another product string or interface repeat the same unplug, change
    // and plug.
    m_lab->unplugBootloader();
    m_lab->bootloader().reset();
    m_lab->bootloader().setTiming(BootloaderTiming::instant());
    QVERIFY(m_lab->plugBootloader());
    m_worker = makeBrieflyPausingWorker<zarada_usb_worker>();
    m_recorder = std::make_unique<WorkerRecorder>(m_worker.get());
}

// The recorder was built on the worker, so it goes first. The bootloader stays plugged in; the
// next init() takes it off.
void tst_UsbWorker::cleanup()
{
    m_recorder.reset();
    m_worker.reset();
}

void tst_UsbWorker::cleanupTestCase()
{
    m_lab.reset();
}

// True only if setup ended exactly once and with success. The recorder is emptied afterwards, so a
// test's comparisons hold only what its own commands reported.
bool tst_UsbWorker::connectWorker()
{
    m_worker->setup({{QStringLiteral("products"), kProducts}});
    const bool ok = m_recorder->ends == QList<QPair<int, bool>>{{zarada_worker::Setup, true}};
    m_recorder->clear();
    return ok;
}

QString tst_UsbWorker::writePackage(const QByteArray &image, quint32 board, const QString &text)
{
    // The directory serves the whole run, so the counter gives each package a name of its own:
    // package1.dfu, package2.dfu and so on. No case can pick up the file of an earlier one.
    static int serial = 0;
    return UpdaterFixtures::writePackage(
        m_dir.filePath(QStringLiteral("package%1.dfu").arg(++serial)), image, board, text);
}

// The list is compared as a whole, so a second end of the same flash fails as well as a missing
// one. A failed QCOMPARE returns from this helper only: the calling test goes on with its next
// line.
void tst_UsbWorker::flashAndExpectOneEnd(const QString &package, bool expectSuccess)
{
    m_worker->flash(package);
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::Flash, expectSuccess}}));
}

// Only the image's own length is compared; what lies behind it in the flash is left to the caller.
// The check of the last write covers both paths, since neither may write offset 0 before the rest
// is in place.
void tst_UsbWorker::verifyFlashHolds(const QByteArray &image)
{
    const QByteArray flash = m_lab->bootloader().flashContents();
    QCOMPARE(flash.left(image.size()), image);
    QVERIFY(m_lab->bootloader().firmwareValid());
    // The start of the image is what makes a firmware valid: it goes last.
    const QVector<BootloaderFlash::Write> writes = m_lab->bootloader().flashWrites();
    QVERIFY(!writes.isEmpty());
    QCOMPARE(writes.constLast().offset, 0u);
}

// Asks for the status once and wants exactly one answer with no flag set. It empties the recorder
// first, so a test must check its earlier errors and ends before calling this.
bool tst_UsbWorker::bootloaderIdle()
{
    m_recorder->clear();
    m_worker->getstatus();
    return m_recorder->infos.size() == 1 &&
           m_recorder->infos[0].second.value<DFUStatus>().flags == 0;
}

void tst_UsbWorker::setupFindsTheBootloader_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("accepted");
    QTest::addColumn<bool>("found");

    // Each known product must be found while the whole list is accepted, so no entry may hide
    // another.
    for (const QString &product : kProducts)
        QTest::newRow(qPrintable(product)) << product << kProducts << true;
    QTest::newRow("product not accepted")
        << QStringLiteral("TS DFU Interface") << QStringList{QStringLiteral("RL DFU")} << false;
    // "TS DFU" is only the beginning of "TS DFU Interface", so it must not match.
    QTest::newRow("pattern is the whole string")
        << QStringLiteral("TS DFU Interface") << QStringList{QStringLiteral("TS DFU")} << false;
}

void tst_UsbWorker::setupFindsTheBootloader()
{
    QFETCH(QString, product);
    QFETCH(QStringList, accepted);
    QFETCH(bool, found);

    // The device is plugged in again under its new product string, so the search sees a device
    // that carried this name from the start.
    m_lab->unplugBootloader();
    m_lab->bootloader().setProduct(product);
    QVERIFY(m_lab->plugBootloader());

    m_worker->setup({{QStringLiteral("products"), accepted}});
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::Setup, found}}));
    // Finding nothing is no error for setup: it just ends with false and reports no serial.
    QVERIFY(m_recorder->errors.isEmpty());
    const QStringList serials = m_recorder->infoTexts(zarada_worker::ISerial);
    if (found)
        QCOMPARE(serials, QStringList{QStringLiteral("1209:7a32:VL2F-000417")});
    else
        QVERIFY(serials.isEmpty());
}

void tst_UsbWorker::statusAndDescription()
{
    m_lab->bootloader().setSpace(65536);
    // With this set the expected space is still the plain 65536: the worker must not pass the
    // flash base on as part of the size.
    m_lab->bootloader().setSpaceWithFlashBase(true);
    m_lab->bootloader().setDescription("Vorlan2 boot 1.4");
    m_lab->bootloader().setStorageHint(BootloaderModel::StorageHint::Erasable);
    QVERIFY(connectWorker());

    m_worker->getstatus();
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::Status, true}}));
    QCOMPARE(m_recorder->infos.size(), 1);
    QCOMPARE(m_recorder->infos[0].first, int(zarada_worker::IStatus));
    const DFUStatus status = m_recorder->infos[0].second.value<DFUStatus>();
    QCOMPARE(status.space, 65536u);
    QCOMPARE(status.boardId, BootloaderModel::kDefaultBoardId);
    QCOMPARE(status.flags, quint8(0));
    QCOMPARE(status.errorCode, quint8(0));

    m_recorder->clear();
    m_worker->getinfo();
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::Info, true}}));
    // The text set above is "Vorlan2 boot 1.4". The " S" behind it is expected here with the
    // Erasable storage hint set.
    QCOMPARE(m_recorder->infoTexts(zarada_worker::IDescr),
             QStringList{QStringLiteral("Vorlan2 boot 1.4 S")});
}

void tst_UsbWorker::statusThroughInputReportsWhenFeatureReadsFail()
{
    BootloaderFault quirk = BootloaderFault::make(BootloaderFault::FeatureStatusFails);
    // A count of -1 keeps the fault until clearFaults(), so no feature read can succeed later and
    // hide a worker that does not use the input reports.
    quirk.count = -1;
    m_lab->bootloader().injectFault(quirk);
    QVERIFY(connectWorker());

    // The second round shows that the worker still gets its status after the first switch to input
    // reports.
    for (int round = 0; round < 2; ++round) {
        m_recorder->clear();
        m_worker->getstatus();
        QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::Status, true}}));
        QCOMPARE(m_recorder->infos[0].second.value<DFUStatus>().boardId,
                 BootloaderModel::kDefaultBoardId);
    }
    // And a whole flash works on input reports alone.
    m_recorder->clear();
    const QByteArray image = makeImage(700, 7);
    flashAndExpectOneEnd(writePackage(image), true);
    verifyFlashHolds(image);

    // A bootloader that answers neither way.
    m_lab->bootloader().clearFaults();
    BootloaderFault dead = BootloaderFault::make(BootloaderFault::StatusFails);
    dead.count = -1;
    m_lab->bootloader().injectFault(dead);
    m_recorder->clear();
    m_worker->getstatus();
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::Status, false}}));
    // errorTexts() puts the error's number before its text, joined by a colon. The expected
    // strings of the other tests have the same form.
    QCOMPARE(m_recorder->errorTexts(), QStringList{QStringLiteral("3:Status request error")});
}

void tst_UsbWorker::checkfw_data()
{
    QTest::addColumn<quint32>("board");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ours") << BootloaderModel::kDefaultBoardId << QStringLiteral("fw 3.3Z") << true
                          << QStringLiteral("fw 3.3Z");
    // A package without a text still passes. The description is then reported once and empty,
    // which differs from not being reported at all.
    QTest::newRow("no text") << BootloaderModel::kDefaultBoardId << QString() << true << QString();
    // %1 stands for the package's file name, which is known only once the package has been
    // written.
    QTest::newRow("other board")
        << quint32(0x12345678) << QStringLiteral("fw 3.3Z") << false
        << QStringLiteral("Incompatible hardware detected.\n%1 firmware package is designed for a "
                          "different board");
}

void tst_UsbWorker::checkfw()
{
    QFETCH(quint32, board);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    QVERIFY(connectWorker());
    const QString package = writePackage(makeImage(100, 1), board, text);
    m_worker->checkfw(package);
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::CheckFW, ok}}));
    if (ok) {
        QVERIFY(m_recorder->errors.isEmpty());
        QCOMPARE(m_recorder->infoTexts(zarada_worker::IDfuDescr), QStringList{expected});
    } else {
        // A package for another board gives one error and a failed end.
        QCOMPARE(m_recorder->errorTexts(),
                 QStringList{QStringLiteral("6:") + expected.arg(QFileInfo(package).fileName())});
    }
    // Checking never touches the flash.
    QVERIFY(m_lab->bootloader().flashWrites().isEmpty());
}

// A report carries 56 bytes of the image and a bulk block 512. The sizes sit on and just past
// these borders: 57 bytes need a second report for a single byte, and 4103 bytes are 8 full blocks
// and 7 bytes more.
void tst_UsbWorker::flashWritesExactlyTheImage_data()
{
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("expectedBulkBlocks");

    // Report path: one report; one report after the first; a few KiB.
    QTest::newRow("reports 56") << false << 56 << 0;
    QTest::newRow("reports 57") << false << 57 << 0;
    QTest::newRow("reports 3000") << false << 3000 << 0;
    // Bulk path: one block; one block after the first; a few KiB.
    QTest::newRow("bulk 512") << true << 512 << 1;
    QTest::newRow("bulk 513") << true << 513 << 2;
    QTest::newRow("bulk 4103") << true << 4103 << 9;
}

void tst_UsbWorker::flashWritesExactlyTheImage()
{
    QFETCH(bool, bulk);
    QFETCH(int, size);
    QFETCH(int, expectedBulkBlocks);

    // The bulk interface is switched while the device is unplugged, so the worker finds it, or its
    // absence, when it connects.
    m_lab->unplugBootloader();
    m_lab->bootloader().setBulkInterface(bulk);
    QVERIFY(m_lab->plugBootloader());
    QVERIFY(connectWorker());

    // The size also seeds the image, so each row flashes different bytes.
    const QByteArray image = makeImage(size, quint32(size));
    flashAndExpectOneEnd(writePackage(image), true);
    QVERIFY2(m_recorder->errors.isEmpty(), qPrintable(m_recorder->errorTexts().join('\n')));
    verifyFlashHolds(image);

    const QVector<BootloaderFlash::Write> writes = m_lab->bootloader().flashWrites();
    if (bulk) {
        // The bootloader counts one write per block. The path of each is checked too, since a
        // silent fallback to reports would also leave the right image in the flash.
        QCOMPARE(writes.size(), expectedBulkBlocks);
        for (const BootloaderFlash::Write &write : writes)
            QCOMPARE(write.path, BootloaderFlash::Path::Bulk);
    } else {
        // Rounds up to whole reports: 57 bytes give (57 + 55) / 56 = 2, and 3000 bytes give 54.
        QCOMPARE(writes.size(), (size + 55) / 56);
        // What follows the image in its last report is zeros, never an
        // earlier report's bytes.
        const int tail = writes.size() * 56 - size;
        // For 57 bytes the two reports cover 112, so 55 zeros must follow. For 56 bytes the tail
        // is 0 and both sides are empty.
        QCOMPARE(m_lab->bootloader().flashContents().mid(size, tail), QByteArray(tail, '\0'));
    }

    // Erasing shows as -1 steps, then 0, then rising percentages to 100.
    const QList<int> progress = m_recorder->progress;
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.constLast(), 100);
    const int zero = progress.indexOf(0);
    // Above zero means that a 0 was reported and that at least one erase step came before it; a
    // missing 0 would give -1.
    QVERIFY(zero > 0);
    for (int i = 0; i < zero; ++i)
        QCOMPARE(progress[i], -1);
    // Equal neighbours are allowed: with many small reports two steps can round to the same
    // percentage.
    for (int i = zero + 1; i < progress.size(); ++i)
        QVERIFY(progress[i] >= progress[i - 1]);
    QCOMPARE(m_recorder->infoTexts(zarada_worker::IStatus),
             (QStringList{QStringLiteral("Erasing..."), QStringLiteral("Flashing...")}));
}

// Blocks count from 0. A failure at the very first one is reported as a missing fast interface, a
// later one as a failed transfer. Both must end in a good flash over reports.
void tst_UsbWorker::bulkFailureFallsBackToReports_data()
{
    QTest::addColumn<int>("failingBlock");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("first block")
        << 0
        << QStringLiteral(
               "3:The fast flash interface is not supported - fallback to the slower one");
    QTest::newRow("third block") << 2 << QStringLiteral("2:data bulk transfer");
}

void tst_UsbWorker::bulkFailureFallsBackToReports()
{
    QFETCH(int, failingBlock);
    QFETCH(QString, expectedError);

    // The fault is given without a count of its own, unlike the lasting ones elsewhere that set
    // -1. The bootloader keeps the interfaces it has after reset().
    m_lab->bootloader().injectFault(
        BootloaderFault::make(BootloaderFault::BulkFails, failingBlock));
    QVERIFY(connectWorker());
    const QByteArray image = makeImage(2100, 3);
    flashAndExpectOneEnd(writePackage(image), true);
    // The failure on the bulk path is reported although the flash as a whole succeeds, so an error
    // in the recorder does not mean a failed command.
    QCOMPARE(m_recorder->errorTexts(), QStringList{expectedError});
    verifyFlashHolds(image);
    // The report path started over from its own erase.
    QCOMPARE(m_recorder->infoTexts(zarada_worker::IStatus),
             (QStringList{QStringLiteral("Erasing..."), QStringLiteral("Flashing..."),
                          QStringLiteral("Erasing..."), QStringLiteral("Flashing...")}));
    // The last write is the image's start. Its path shows that the retry wrote the start too, and
    // did not only fill in the blocks that were missing.
    QCOMPARE(m_lab->bootloader().flashWrites().constLast().path, BootloaderFlash::Path::Report);
}

void tst_UsbWorker::bootloaderErrors_data()
{
    QTest::addColumn<bool>("bulk");
    // The fault's kind travels as an int, which test data can hold without registering the enum.
    // The test casts it back.
    QTest::addColumn<int>("faultKind");
    QTest::addColumn<int>("skip");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QStringList>("expectedErrors");

    QTest::newRow("erase error, bulk") << true << int(BootloaderFault::EraseError) << 0 << 1
                                       << false << QStringList{QStringLiteral("1:")};
    QTest::newRow("erase error, reports")
        << false << int(BootloaderFault::EraseError) << 0 << 1 << false
        << QStringList{QStringLiteral("3:cannot erase the old firmware")};
    // 2100 bytes: 37 reports after the first; the error hits the 10th. The
    // address wait names its step, then the flash says where it stopped.
    QTest::newRow("block error, reports")
        << false << int(BootloaderFault::BlockError) << 9 << 5 << false
        << QStringList{QStringLiteral("3:SET_ADDRESS"),
                       QStringLiteral("5:stopped flashing at 24 - internal error write to "
                                      "non-erased area")};
    // On the bulk path a refused block sends the flash down the report path,
    // which then succeeds. Two 512-byte blocks after the first went through.
    QTest::newRow("block error, bulk")
        << true << int(BootloaderFault::BlockError) << 2 << 7 << true
        << QStringList{QStringLiteral("5:stopped flashing at 49 - internal error crc error")};
}

void tst_UsbWorker::bootloaderErrors()
{
    QFETCH(bool, bulk);
    QFETCH(int, faultKind);
    QFETCH(int, skip);
    QFETCH(int, code);
    QFETCH(bool, success);
    QFETCH(QStringList, expectedErrors);

    m_lab->unplugBootloader();
    m_lab->bootloader().setBulkInterface(bulk);
    QVERIFY(m_lab->plugBootloader());
    // "skip" is the number of blocks that pass before the fault strikes, and "code" is the error
    // number the bootloader then gives.
    BootloaderFault fault = BootloaderFault::make(BootloaderFault::Kind(faultKind), skip);
    fault.value = code;
    m_lab->bootloader().injectFault(fault);
    QVERIFY(connectWorker());

    const QByteArray image = makeImage(2100, 11);
    flashAndExpectOneEnd(writePackage(image), success);
    // The lists are joined into one string, so a failure prints all the texts and not only the
    // first index that differs.
    QCOMPARE(m_recorder->errorTexts().join('|'), expectedErrors.join('|'));
    // The firmware was valid before the flash. After a failed erase or block it must no longer
    // count as valid; after the fallback it must again.
    QCOMPARE(m_lab->bootloader().firmwareValid(), success);
}

// 1500 bytes are two bulk blocks of 512 and one of 476, or 26 reports of 56 and one of 44. With
// two kinds of fault this makes 60 rows. If the image size in the test changes, these loop limits
// must change with it.
void tst_UsbWorker::neverBricks_data()
{
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<int>("faultKind");
    QTest::addColumn<int>("block");

    // 1500 bytes: 3 bulk blocks or 27 reports. Every block of both paths.
    const int kinds[] = {BootloaderFault::Unplug, BootloaderFault::BlockError};
    for (const int kind : kinds) {
        const char *name = kind == BootloaderFault::Unplug ? "vanishes" : "fails";
        for (int block = 0; block < 3; ++block)
            QTest::addRow("bulk, %s at block %d", name, block) << true << kind << block;
        for (int block = 0; block < 27; ++block)
            QTest::addRow("reports, %s at block %d", name, block) << false << kind << block;
    }
}

// Whatever goes wrong at whichever block, the command ends once, the device
// is still a bootloader without a valid firmware, and the next flash works.
void tst_UsbWorker::neverBricks()
{
    QFETCH(bool, bulk);
    QFETCH(int, faultKind);
    QFETCH(int, block);

    m_lab->unplugBootloader();
    m_lab->bootloader().setBulkInterface(bulk);
    // The old firmware counts as valid at the start, so the check after the failure shows that
    // this flash took the mark away.
    m_lab->bootloader().setFirmwareValid(true);
    QVERIFY(m_lab->plugBootloader());
    BootloaderFault fault = BootloaderFault::make(BootloaderFault::Kind(faultKind), block);
    // On the bulk path a single refused block falls back to reports: make the
    // bootloader refuse for good so that the flash really fails.
    fault.count = -1;
    m_lab->bootloader().injectFault(fault);
    QVERIFY(connectWorker());

    // The seed changes with the block, so neighbouring rows flash different bytes.
    const QByteArray image = makeImage(1500, quint32(block + 100));
    const QString package = writePackage(image);
    flashAndExpectOneEnd(package, false);
    QVERIFY(!m_recorder->errors.isEmpty());
    // A device that stopped halfway must not start what it holds. That is why the image's start is
    // written last: at whichever block the flash breaks off, the mark is still missing.
    QVERIFY(!m_lab->bootloader().firmwareValid());

    m_lab->bootloader().clearFaults();
    // A bootloader that vanished leaves the bus on the lab's own thread.
    if (faultKind == BootloaderFault::Unplug)
        QTRY_VERIFY(!m_lab->isBootloaderPlugged());
    // Had the test not waited for the device to leave, this could still find it plugged in, skip
    // the plug, and then lose the device during the second flash.
    if (!m_lab->isBootloaderPlugged())
        QVERIFY(m_lab->plugBootloader());
    // The old worker goes before the new one is made. A plain assignment would build the new
    // worker first, with the old one still alive and perhaps holding the device.
    m_worker.reset();
    m_worker = makeBrieflyPausingWorker<zarada_usb_worker>();
    m_recorder = std::make_unique<WorkerRecorder>(m_worker.get());
    QVERIFY(connectWorker());
    // The same package is used again, so only the device's recovery decides whether this works.
    flashAndExpectOneEnd(package, true);
    verifyFlashHolds(image);
}

// The "reads" column keeps a success from costing extra reads and a failure from giving up early
// or polling too often.
void tst_UsbWorker::waitForAddress_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<bool>("reached");
    QTest::addColumn<int>("reads");

    QTest::newRow("there at once") << 0 << 0u << true << 1;
    // Bit 4 keeps a command from starting (checkIdle) but is no reason to
    // wait for an address.
    QTest::newRow("busy bit 4 is idle here") << 0x10 << 0u << true << 1;
    // Never reached: 20 reads for 1000 ms, 50 ms apart.
    QTest::newRow("other address") << 0 << 56u << false << 20;
    // The address is the right one here, but a block is still being programmed, so it does not
    // count as reached.
    QTest::newRow("still programming") << 0x02 << 0u << false << 20;
}

void tst_UsbWorker::waitForAddress()
{
    QFETCH(int, flags);
    QFETCH(quint32, address);
    QFETCH(bool, reached);
    QFETCH(int, reads);

    // The protocol's own pause between the reads.
    m_worker->setPauses(zarada_worker::Pauses());
    QVERIFY(connectWorker());
    // A fault is injected only where flags are to be held; the rows with 0 run on the plain
    // bootloader.
    if (flags) {
        BootloaderFault busy = BootloaderFault::make(BootloaderFault::Busy);
        busy.value = flags;
        busy.count = -1;
        m_lab->bootloader().injectFault(busy);
    }
    // The observer may be called on the lab's own thread while this one waits, so the counter is
    // atomic.
    QAtomicInt statusReads;
    // Set only after the connection, so reads made by setup are not counted. It takes each trace
    // line that starts with "get " as one status read.
    m_lab->bootloader().setTraceObserver([&statusReads](const QByteArray &text) {
        if (text.startsWith("get "))
            statusReads.fetchAndAddRelaxed(1);
    });
    DFUStatus status;
    QElapsedTimer clock;
    clock.start();
    const bool ok = m_worker->waitForAddress(status, address, 1000);
    const qint64 elapsed = clock.elapsed();
    // The observer holds a reference to a local counter, so it is removed before the first
    // comparison: a failed one returns from the test and the counter is gone.
    m_lab->bootloader().setTraceObserver(nullptr);

    QCOMPARE(ok, reached);
    QCOMPARE(statusReads.loadRelaxed(), reads);
    QCOMPARE(m_recorder->errorTexts(),
             reached ? QStringList() : QStringList{QStringLiteral("3:SET_ADDRESS")});
    // 19 pauses of 50 ms between 20 reads.
    if (!reached)
        QVERIFY2(elapsed >= 19 * 50, qPrintable(QString::number(elapsed)));
}

void tst_UsbWorker::abortDuringErase()
{
    BootloaderTiming slowErase = BootloaderTiming::instant();
    // At 200 ms per KiB the 4 KiB of this image take 800 ms to erase, so the abort after 250 ms
    // falls well inside the erase.
    slowErase.eraseMicrosPerKiB = 200000;
    m_lab->bootloader().setTiming(slowErase);
    QVERIFY(connectWorker());
    // The timer runs on the test's own thread and can fire only because the worker handles events
    // while it waits for the erase.
    QTimer::singleShot(250, m_worker.get(), [this] { m_worker->abort(); });
    flashAndExpectOneEnd(writePackage(makeImage(4096, 5)), false);
    QCOMPARE(m_recorder->errorTexts(), QStringList{QStringLiteral("3:aborted")});
    // An abort during the erase must come before the first block: the old firmware may be gone,
    // but nothing half-written follows.
    QVERIFY(m_lab->bootloader().flashWrites().isEmpty());

    // The bootloader goes on with the erase it was given; wait for it, as
    // the next command would have to.
    QTRY_VERIFY_WITH_TIMEOUT(bootloaderIdle(), 5000);
}

void tst_UsbWorker::eraseConfigurationStorage()
{
    // Only the difference counts, so the test holds whatever number the bootloader has reached by
    // now.
    const int erasesBefore = m_lab->bootloader().storageErases();
    QVERIFY(connectWorker());
    m_worker->eeprom_erase();
    QCOMPARE(m_recorder->errorTexts(), QStringList());
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::EraseEEPROM, true}}));
    QCOMPARE(m_recorder->infoTexts(zarada_worker::INotify),
             QStringList{QStringLiteral("Device config storage has been erased")});
    QCOMPARE(m_lab->bootloader().storageErases(), erasesBefore + 1);

    m_recorder->clear();
    // The connection from the first erase is used again, so a finished command must leave the
    // worker ready for the next one.
    BootloaderFault fault = BootloaderFault::make(BootloaderFault::EraseError);
    fault.value = 1;
    m_lab->bootloader().injectFault(fault);
    m_worker->eeprom_erase();
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::EraseEEPROM, false}}));
    // The number is the bootloader's own error code, 1 as set above. No text follows the colon.
    QCOMPARE(m_recorder->errorTexts(), QStringList{QStringLiteral("1:")});
}

// One row per flag, since a check that forgot one of them would still pass with the other two.
void tst_UsbWorker::refusedWhileBusy_data()
{
    QTest::addColumn<int>("flags");
    QTest::newRow("erasing") << 0x01;
    QTest::newRow("programming") << 0x02;
    QTest::newRow("busy") << 0x10;
}

void tst_UsbWorker::refusedWhileBusy()
{
    QFETCH(int, flags);

    const int erasesBefore = m_lab->bootloader().storageErases();
    QVERIFY(connectWorker());
    // Injected after connecting, so that the refusal comes from the commands and not from setup.
    // With a count of -1 the second command meets the same busy device as the first.
    BootloaderFault busy = BootloaderFault::make(BootloaderFault::Busy);
    busy.value = flags;
    busy.count = -1;
    m_lab->bootloader().injectFault(busy);

    const QString busyText = QStringLiteral("3:The device is busy. Please try again later.");
    m_worker->eeprom_erase();
    QCOMPARE(m_recorder->errorTexts(), QStringList{busyText});
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::EraseEEPROM, false}}));
    m_recorder->clear();
    m_worker->flash(writePackage(makeImage(100, 2)));
    QCOMPARE(m_recorder->errorTexts(), QStringList{busyText});
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::Flash, false}}));
    // The texts alone would not show whether a command went out before the refusal, so the
    // device's own counters are checked as well.
    QCOMPARE(m_lab->bootloader().storageErases(), erasesBefore);
    QVERIFY(m_lab->bootloader().flashWrites().isEmpty());
}

// "kind" is sent to the bootloader as the command byte itself, so the worker may let through only
// the two codes that restart the device.
void tst_UsbWorker::reboot_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("ok");
    QTest::newRow("restart the bootloader") << 4 << true;
    QTest::newRow("start the firmware") << 5 << true;
    // Any other code would reach the bootloader as another command (2 erases).
    QTest::newRow("erase code") << 2 << false;
    QTest::newRow("storage erase code") << 0x10 << false;
}

void tst_UsbWorker::reboot()
{
    QFETCH(int, kind);
    QFETCH(bool, ok);

    const int erasesBefore = m_lab->bootloader().storageErases();
    QVERIFY(connectWorker());
    // Drops what arrived up to the connection, so the reports read below belong to the reboot
    // alone.
    m_lab->bootloader().clearReceived();
    m_worker->reboot(kind);
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::Reboot, ok}}));
    const QList<QByteArray> reports = m_lab->bootloader().outputReports();
    if (!ok) {
        // A refused code must not send anything: an empty list shows that the worker turned it
        // down before writing to the device.
        QVERIFY(reports.isEmpty());
        QCOMPARE(m_lab->bootloader().storageErases(), erasesBefore);
        return;
    }
    QCOMPARE(reports.size(), 1);
    // For kind 4 the report begins 01 04 00 00 00 00. Only these six bytes are compared; what may
    // follow is left open.
    QCOMPARE(reports[0].left(6), QByteArray::fromHex("01") + char(kind) + QByteArray(4, '\0'));
    // The worker let go of the device.
    m_recorder->clear();
    m_worker->getinfo();
    QCOMPARE(m_recorder->errorTexts(),
             QStringList{QStringLiteral("3:Cannot get device info - no handle")});
}

// No connectWorker() here, although a bootloader is plugged in: the worker must refuse by its own
// state and not look for a device. The errors are compared as one list, so each command gives
// exactly one, in the order of the calls.
void tst_UsbWorker::commandsWithoutConnection()
{
    const QString package = writePackage(makeImage(64, 9));
    m_worker->getstatus();
    m_worker->getinfo();
    m_worker->flash(package);
    m_worker->reboot(5);
    // The storage erase reads the status before anything else, so without a connection its error
    // names that step.
    m_worker->eeprom_erase();
    m_worker->setup({});
    QCOMPARE(m_recorder->errorTexts(),
             (QStringList{QStringLiteral("3:Cannot get status - no handle"),
                          QStringLiteral("3:Cannot get device info - no handle"),
                          QStringLiteral("3:No active connection"),
                          QStringLiteral("3:Cannot reboot - not connected"),
                          QStringLiteral("3:GET_STATUS"),
                          QStringLiteral("3:Please specifiy a device to connect to")}));
    QCOMPARE(m_recorder->ends.size(), 6);
    // qAsConst keeps the range loop from detaching the list, which would copy it.
    for (const auto &end : qAsConst(m_recorder->ends))
        QVERIFY(!end.second);
    QVERIFY(m_lab->bootloader().flashWrites().isEmpty());
}

// Both paths are covered because each sends the image with its own code, and either could go back
// to the file.
void tst_UsbWorker::packageChangedDuringFlash_data()
{
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<FileChange>("change");
    QTest::newRow("reports, truncated") << false << FileChange::Truncated;
    QTest::newRow("reports, overwritten") << false << FileChange::Overwritten;
    QTest::newRow("bulk, truncated") << true << FileChange::Truncated;
    QTest::newRow("bulk, overwritten") << true << FileChange::Overwritten;
}

// The image is read once before the erase: what happens to the file while
// the device erases changes nothing of what is written.
void tst_UsbWorker::packageChangedDuringFlash()
{
    QFETCH(bool, bulk);
    QFETCH(FileChange, change);

    m_lab->unplugBootloader();
    m_lab->bootloader().setBulkInterface(bulk);
    BootloaderTiming slowErase = BootloaderTiming::instant();
    // The 2100 bytes are a little over 2 KiB, so the erase takes about 400 ms and the change after
    // 250 ms falls inside it.
    slowErase.eraseMicrosPerKiB = 200000;
    m_lab->bootloader().setTiming(slowErase);
    QVERIFY(m_lab->plugBootloader());
    QVERIFY(connectWorker());

    const QByteArray image = makeImage(2100, 21);
    const QString package = writePackage(image);
    bool changed = false;
    // The lambda runs inside the flash call below, from the events handled during the erase, so
    // the locals it refers to are still there.
    QTimer::singleShot(250, m_worker.get(), [&] {
        changed = UpdaterFixtures::changePackage(package, change, image.size());
    });
    flashAndExpectOneEnd(package, true);
    // Without this check the test would also pass if the timer never fired or the file could not
    // be changed.
    QVERIFY(changed);
    QVERIFY2(m_recorder->errors.isEmpty(), qPrintable(m_recorder->errorTexts().join('\n')));
    verifyFlashHolds(image);
}

// 56 bytes are one report, the piece that is written last and makes a firmware valid. With only
// padding there the device would be left without a usable start, so the image must be turned down
// although 600 good bytes follow.
void tst_UsbWorker::imageWithoutStartIsNeverWritten_data()
{
    QTest::addColumn<QByteArray>("image");
    const QByteArray body = makeImage(600, 22);
    QTest::newRow("erased-flash start") << QByteArray(56, '\xff') + body;
    QTest::newRow("zero start") << QByteArray(56, '\0') + body;
    QTest::newRow("padding only") << QByteArray(300, '\xff');
}

void tst_UsbWorker::imageWithoutStartIsNeverWritten()
{
    QFETCH(QByteArray, image);

    QVERIFY(connectWorker());
    // Clears what came in up to the connection, so the empty list checked below speaks for the
    // flash alone.
    m_lab->bootloader().clearReceived();
    const QString package = writePackage(image);
    flashAndExpectOneEnd(package, false);
    // One refusal gives two errors: the check of the package names the reason, then the flash says
    // that the file is invalid.
    QCOMPARE(m_recorder->errorTexts(),
             (QStringList{QStringLiteral("6:The firmware %1 has no start: its image is empty or "
                                         "begins with padding only.")
                              .arg(QFileInfo(package).fileName()),
                          QStringLiteral("3:the firmware file is invalid")}));
    // No report at all means that not even the erase was asked for, so the old firmware is still
    // valid.
    QVERIFY(m_lab->bootloader().outputReports().isEmpty());
    QVERIFY(m_lab->bootloader().firmwareValid());
}

// The limit itself must fit and one byte more must not. Each size also runs after a separate check
// of the package, since the flash must reach the same verdict with and without it.
void tst_UsbWorker::imageAgainstTheSpace_data()
{
    QTest::addColumn<bool>("checkedFirst");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("fits");
    QTest::newRow("exactly the space") << false << 1024 << true;
    QTest::newRow("one byte more") << false << 1025 << false;
    QTest::newRow("checked, exactly the space") << true << 1024 << true;
    QTest::newRow("checked, one byte more") << true << 1025 << false;
}

// The image is measured from its own start, not from the file's.
void tst_UsbWorker::imageAgainstTheSpace()
{
    QFETCH(bool, checkedFirst);
    QFETCH(int, size);
    QFETCH(bool, fits);

    m_lab->bootloader().setSpace(1024);
    QVERIFY(connectWorker());
    const QByteArray image = makeImage(size, 23);
    const QString package = writePackage(image);
    if (checkedFirst) {
        m_worker->checkfw(package);
        // The check passes for 1025 bytes too: here it is the flash that holds the image against
        // the space.
        QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::CheckFW, true}}));
        m_recorder->clear();
    }
    flashAndExpectOneEnd(package, fits);
    if (fits) {
        verifyFlashHolds(image);
        return;
    }
    // Only the first error is compared. value(0) gives an empty string if there is none, so the
    // test then fails with a readable difference instead of an assertion.
    QCOMPARE(m_recorder->errorTexts().value(0),
             QStringLiteral("6:The firmware %1 is 1 bytes bigger than the maximum amount of "
                            "space available.")
                 .arg(QFileInfo(package).fileName()));
    QVERIFY(m_lab->bootloader().flashWrites().isEmpty());
}

// A stop asked while the package is checked, before the erase, leaves the
// old firmware as it was.
void tst_UsbWorker::stopDuringTheChecksPreventsTheErase()
{
    QVERIFY(connectWorker());
    BootloaderTiming slowControl = BootloaderTiming::instant();
    // Each control transfer takes 80 ms and the package check makes several, so a stop after 60 ms
    // arrives while the first is still under way and long before an erase.
    slowControl.controlMicros = 80000;
    m_lab->bootloader().setTiming(slowControl);
    m_lab->bootloader().clearReceived();
    const QString package = writePackage(makeImage(600, 24));
    // From another thread, as the window or a signal handler asks it: the
    // checks run no events.
    QThread *stopper = QThread::create([this] {
        QThread::msleep(60);
        m_worker->abort();
    });
    stopper->start();
    flashAndExpectOneEnd(package, false);
    // A QThread must have finished before it is deleted. This line is reached even when the flash
    // check fails, because that check returns only from its own function.
    stopper->wait();
    delete stopper;
    QCOMPARE(
        m_recorder->errorTexts(),
        QStringList{QStringLiteral("3:stopped before the erase; the old firmware is untouched")});
    // The text claims that the old firmware is untouched; the empty list and the valid mark prove
    // it from the device's side.
    QVERIFY(m_lab->bootloader().outputReports().isEmpty());
    QVERIFY(m_lab->bootloader().firmwareValid());

    // The stop belonged to that flash: the next one runs.
    m_lab->bootloader().setTiming(BootloaderTiming::instant());
    m_recorder->clear();
    const QByteArray image = makeImage(600, 25);
    flashAndExpectOneEnd(writePackage(image), true);
    verifyFlashHolds(image);
}

// The erase rows come for both paths. The block row exists for bulk only and names byte 512: the
// block at 0 is written last, so 512 is where writing begins.
void tst_UsbWorker::stuckBootloaderWaitsEnd_data()
{
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<bool>("stuckErase");
    QTest::addColumn<QString>("expected");
    const QString erase = QStringLiteral("3:erasing: the device still reports erasing after 1 s; "
                                         "its old firmware may be gone and it stays in its "
                                         "bootloader: unplug it, plug it in again and flash again");
    QTest::newRow("erase, reports") << false << true << erase;
    QTest::newRow("erase, bulk") << true << true << erase;
    QTest::newRow("bulk block")
        << true << false
        << QStringLiteral("3:writing: the block at byte 512 was still being programmed after 1 "
                          "s; the image is incomplete and the device stays in its bootloader, "
                          "flash it again");
}

// A bootloader that keeps its busy bit ends the flash with the step named,
// after the limit.
void tst_UsbWorker::stuckBootloaderWaitsEnd()
{
    QFETCH(bool, bulk);
    QFETCH(bool, stuckErase);
    QFETCH(QString, expected);

    m_lab->unplugBootloader();
    m_lab->bootloader().setBulkInterface(bulk);
    if (stuckErase) {
        BootloaderTiming stuck = BootloaderTiming::instant();
        // 100 seconds per KiB is far beyond the 300 ms limit set below, so for this test the erase
        // never ends.
        stuck.eraseMicrosPerKiB = 100000000;
        m_lab->bootloader().setTiming(stuck);
    } else {
        // The bus itself holds a bulk block back while it is programmed, so
        // the programming bit stays set from the first wait for a block on:
        // four status reads check the package, one ends the erase and one
        // finds the address moved.
        BootloaderFault programming = BootloaderFault::make(BootloaderFault::Busy, 6);
        programming.value = 0x02;
        programming.count = -1;
        m_lab->bootloader().injectFault(programming);
    }
    QVERIFY(m_lab->plugBootloader());
    QVERIFY(connectWorker());
    // With 0 ms per KiB the size of the image adds nothing to the erase limit and the minimum of
    // 300 ms decides. The expected texts give these 300 ms as 1 s.
    zarada_worker::WaitLimits limits;
    limits.eraseMinimumMs = 300;
    limits.eraseMsPerKiB = 0;
    limits.blockMs = 300;
    m_worker->setWaitLimits(limits);

    // 1100 bytes are two full bulk blocks and 76 bytes more, so there is a block at 512 to get
    // stuck on.
    flashAndExpectOneEnd(writePackage(makeImage(1100, 26)), false);
    QCOMPARE(m_recorder->errorTexts().join('\n'), expected);
    QVERIFY(!m_lab->bootloader().firmwareValid());
}

// A FIFO put where the package was would block an open for reading until a
// writer came: it is refused at once.
void tst_UsbWorker::packageThatIsNoRegularFile()
{
    QVERIFY(connectWorker());
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.dfu"));
    // mkfifo() takes the name in the file system's encoding and returns 0 on success. Nobody opens
    // the FIFO for writing, so a plain open for reading would hang the test.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_worker->checkfw(fifo);
    // Called although the check has failed: the flash must refuse the FIFO by itself. Both give
    // the same reason, under their own error numbers.
    m_worker->flash(fifo);
    const QString reason =
        QStringLiteral("Cannot read from %1: it is not a regular file").arg(fifo);
    QCOMPARE(m_recorder->errorTexts(),
             (QStringList{QStringLiteral("6:") + reason, QStringLiteral("3:") + reason}));
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::CheckFW, false},
                                                        {zarada_worker::Flash, false}}));
}

// No windows are needed, but the timers and the QTRY waits need an event loop, which the core
// application of this macro provides.
QTEST_GUILESS_MAIN(tst_UsbWorker)
#include "tst_usbworker.moc"
