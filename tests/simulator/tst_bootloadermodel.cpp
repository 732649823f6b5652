/*
 * Feeds the bootloader model raw reports and bulk transfers and compares its replies, status,
 * flash and write log with values worked out by hand. Calls that depend on time are given it in
 * microseconds, so nothing really waits and durations can be checked to the microsecond. instant()
 * removes the delays so that whole sequences run at kStart, while timing tests use a default
 * BootloaderTiming. Models are local to a test, so no state carries over. Order within a test
 * matters: flash must be erased before data can land, and SET_ADDRESS both moves the write
 * position and clears the error.
 */
#include "bootloadererrors.h"
#include "bootloadermodel.h"

#include <QtEndian>
#include <QtTest>

// The emulated USB HID bootloader without the lab: reports, flash, timing and
// faults, at explicit times.
namespace {
using Departure = BootloaderResponse::Departure;
using Path = BootloaderFlash::Path;
using Write = BootloaderFlash::Write;

// An absolute time in microseconds. Expected times are written as offsets from it, so a model that
// returned a bare duration instead of a point in time would fail.
constexpr qint64 kStart = 1000000;

// Builds a full-length command report: the report ID, the code, then the argument as four
// little-endian bytes from offset 2. An argument of 4096 becomes 00 10 00 00. The rest stays zero.
QByteArray command(quint8 code, quint32 argument = 0)
{
    QByteArray report(1 + BootloaderModel::kOutputPayload, '\0');
    report[0] = char(BootloaderModel::kCommandReport);
    report[1] = char(code);
    qToLittleEndian(argument, report.data() + 2);
    return report;
}

// Report 2: six bytes of padding before the image bytes, which the bootloader
// must skip.
QByteArray dataReport(const QByteArray &image)
{
    // The filler is neither zero nor the erased value 0xFF, so padding that wrongly reached the
    // flash would show up in a comparison. The replacement below swaps equal lengths, which keeps
    // the report at its fixed size as long as the image bytes fit.
    QByteArray report(1 + BootloaderModel::kOutputPayload, char(0xEE));
    report[0] = char(BootloaderModel::kDataReport);
    report.replace(1 + BootloaderModel::kDataOffset, image.size(), image);
    return report;
}

// Bytes that climb by 7 and wrap at 256, so index 37 gives 259 & 0xFF = 3. Neighbouring blocks of
// 56 bytes differ (the second starts with 136), which exposes swapped or misplaced blocks. The
// sequence repeats after 256 bytes; the seed shifts it.
QByteArray pattern(int length, int seed = 0)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

// The expected status without its report ID: flags, error, then address, space and board ID as
// little-endian words at offsets 2, 6 and 10. Callers that compare a whole report put the ID 3 in
// front.
QByteArray status(quint8 flags, quint8 error, quint32 address, quint32 space, quint32 board)
{
    QByteArray bytes(BootloaderModel::kStatusBytes, '\0');
    bytes[0] = char(flags);
    bytes[1] = char(error);
    qToLittleEndian(address, bytes.data() + 2);
    qToLittleEndian(space, bytes.data() + 6);
    qToLittleEndian(board, bytes.data() + 10);
    return bytes;
}

// A model that answers at once, on an erased flash of 4 KiB.
void instant(BootloaderModel &model)
{
    model.setTiming(BootloaderTiming::instant());
    model.setSpace(4096);
    model.setFirmwareValid(false);
}

// Sends everything at the same moment and returns the error left after the last report. This needs
// a model with instant timing, since data sent while an erase still runs is refused as busy. An
// error from an earlier report is lost if a SET_ADDRESS follows it.
quint8 errorAfter(BootloaderModel &model, const QList<QByteArray> &reports)
{
    for (const QByteArray &report : reports)
        model.outputReport(report, kStart);
    return model.errorCode(kStart);
}
} // namespace

// QTest keeps table columns by meta-type, so these types must be declared before the first
// addColumn() or QFETCH that uses them. The macro specializes a Qt template and so has to stand
// outside the unnamed namespace, which is why the last one spells out the full type.
Q_DECLARE_METATYPE(QList<QByteArray>)
Q_DECLARE_METATYPE(QList<int>)
Q_DECLARE_METATYPE(BootloaderResponse::Departure)

class TestBootloaderModel : public QObject
{
    Q_OBJECT

private slots:
    // The model keeps its default space, 0x1C000 bytes or 112 KiB. The second row expects the same
    // space as an end address: 0x08000000 + 0x1C000 = 0x0801C000. The written address stays a
    // plain offset in both rows.
    void statusReport_data()
    {
        QTest::addColumn<bool>("withBase");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("space as a size")
            << false << status(0, 0, 112, 0x1C000, BootloaderModel::kDefaultBoardId);
        QTest::newRow("space above the flash base")
            << true << status(0, 0, 112, 0x0801C000, BootloaderModel::kDefaultBoardId);
    }
    void statusReport()
    {
        QFETCH(bool, withBase);
        QFETCH(QByteArray, expected);
        BootloaderModel model;
        model.setTiming(BootloaderTiming::instant());
        model.setSpaceWithFlashBase(withBase);
        model.outputReport(command(BootloaderModel::SetAddress, 112), kStart);
        for (auto type :
             {BootloaderModel::ReportType::Feature, BootloaderModel::ReportType::Input}) {
            // Report 3 is asked for with 15 bytes, the ID and 14 bytes of status. Feature and
            // input reads must give identical bytes.
            const BootloaderResponse reply = model.getReport(type, 3, 15, kStart);
            QVERIFY(reply.ok());
            QCOMPARE(reply.data, char(3) + expected);
        }
        // A shorter request gets the start of the report.
        QCOMPARE(model.getReport(BootloaderModel::ReportType::Feature, 3, 5, kStart).data,
                 (char(3) + expected).left(5));
    }

    // A hint is appended as a space and one letter, so "BL 1.4" grows from 6 to 8 bytes. A text
    // that already fills all 32 bytes leaves no room for it.
    void description_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("hint");
        QTest::addColumn<QByteArray>("expected");
        using Hint = BootloaderModel::StorageHint;
        QTest::newRow("erasable storage")
            << QByteArray("BL 1.4") << int(Hint::Erasable) << QByteArray("BL 1.4 S");
        QTest::newRow("protected storage")
            << QByteArray("BL 1.4") << int(Hint::Protected) << QByteArray("BL 1.4 E");
        QTest::newRow("no hint") << QByteArray("BL 1.4") << int(Hint::None) << QByteArray("BL 1.4");
        QTest::newRow("32 bytes, the hint cut off")
            << QByteArray(32, 'x') << int(Hint::Erasable) << QByteArray(32, 'x');
        // The byte 0xE4 must pass through unchanged, not turned into UTF-8. The escape ends before
        // the h, which is no hex digit.
        QTest::newRow("Latin-1") << QByteArray("Z\xe4hler") << int(Hint::None)
                                 << QByteArray("Z\xe4hler");
    }
    void description()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, hint);
        QFETCH(QByteArray, expected);
        BootloaderModel model;
        model.setDescription(text);
        model.setStorageHint(BootloaderModel::StorageHint(hint));
        const BootloaderResponse reply =
            model.getReport(BootloaderModel::ReportType::Feature, 4, 33, kStart);
        QVERIFY(reply.ok());
        // The reply has a fixed length of 33 bytes: the ID, the text and zeros up to 32. For "BL
        // 1.4 S" that means 24 zeros.
        QCOMPARE(reply.data, char(4) + expected + QByteArray(32 - expected.size(), '\0'));
        // The description is a feature report only.
        QVERIFY(!model.getReport(BootloaderModel::ReportType::Input, 4, 33, kStart).ok());
    }

    // Writes the second and third blocks first and the first block last. That order shows that
    // data follows the set address, and that the image counts as valid only once its start is in
    // flash.
    void dataReportsLandAtTheAddress()
    {
        BootloaderModel model;
        instant(model);
        const QByteArray image = pattern(3 * 56);
        model.outputReport(command(BootloaderModel::Erase, quint32(image.size())), kStart);
        model.outputReport(command(BootloaderModel::SetAddress, 56), kStart);
        model.outputReport(dataReport(image.mid(56, 56)), kStart);
        model.outputReport(dataReport(image.mid(112, 56)), kStart);
        // Each report moves the address on by its 56 bytes: 56, then 112, then 168.
        QCOMPARE(model.address(), 168u);
        model.outputReport(command(BootloaderModel::SetAddress, 0), kStart);
        // Two of three blocks are programmed, but the one at address 0 is still missing.
        QVERIFY(!model.firmwareValid());
        model.outputReport(dataReport(image.left(56)), kStart);

        QCOMPARE(model.address(), 56u);
        QCOMPARE(model.errorCode(kStart), quint8(0));
        QCOMPARE(model.flashContents().left(image.size()), image);
        QCOMPARE(model.flashWrites(),
                 (QVector<Write>{
                     {56, 56, Path::Report}, {112, 56, Path::Report}, {0, 56, Path::Report}}));
        QVERIFY(model.firmwareValid());
    }

    // The flash is full of an earlier firmware when these reports arrive, so a write succeeds only
    // where the row's own erase has cleared it. A refused write leaves the address where it was.
    void refusedWrites_data()
    {
        QTest::addColumn<QList<QByteArray>>("reports");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("address");
        const QByteArray block = dataReport(pattern(56));
        const QByteArray erase = command(BootloaderModel::Erase, 4096);
        // The erase and the first block succeed and the address becomes 56. Going back to 0 sends
        // the second block over programmed bytes, so it is refused and the address stays 0.
        QTest::newRow("over programmed bytes")
            << QList<QByteArray>{command(BootloaderModel::Erase, 56), block,
                                 command(BootloaderModel::SetAddress, 0), block}
            << int(BootloaderErrors::kNotErased) << 0;
        // The area has 4096 bytes, so 4095 is the last valid offset and 4096 is the first one
        // outside.
        QTest::newRow("a report starting past the end of the area")
            << QList<QByteArray>{erase, command(BootloaderModel::SetAddress, 4096), block}
            << int(BootloaderErrors::kInvalidAddress) << 4096;
        QTest::newRow("an image larger than the area")
            << QList<QByteArray>{command(BootloaderModel::Erase, 4097)}
            << int(BootloaderErrors::kInvalidAddress) << 0;
        // 1008 bytes are 18 whole reports: one page covers them.
        QTest::newRow("only the pages of the image are erased")
            << QList<QByteArray>{command(BootloaderModel::Erase, 1008),
                                 command(BootloaderModel::SetAddress, 1024), block}
            << int(BootloaderErrors::kNotErased) << 1024;
        // The erase is one byte too large and sets the address error, which the following
        // SET_ADDRESS removes.
        QTest::newRow("SET_ADDRESS clears the error")
            << QList<QByteArray>{command(BootloaderModel::Erase, 4097),
                                 command(BootloaderModel::SetAddress, 0)}
            << 0 << 0;
        // A report one byte short changes nothing: it sets no error and does not move the address.
        QTest::newRow("a report of the wrong length is ignored")
            << QList<QByteArray>{erase, block.left(63)} << 0 << 0;
    }
    // An image of 1000 bytes ends with a report reaching to 1008; one of
    // 1020 with one reaching to 1064, on the next page, which the erase covers.
    void eraseCoversTheLastReport()
    {
        BootloaderModel model;
        instant(model);
        model.setFirmwareValid(true);
        const QByteArray data = pattern(56);
        // 1020 bytes take 19 reports, and 19 * 56 = 1064. The report at 1008 runs on into the
        // second page, so an erase that stopped at byte 1020 and its page would leave firmware in
        // the way at 1024.
        const QList<QByteArray> reports = {command(BootloaderModel::Erase, 1020),
                                           command(BootloaderModel::SetAddress, 1008),
                                           dataReport(data)};
        QCOMPARE(errorAfter(model, reports), quint8(0));
        QCOMPARE(model.flashContents().mid(1008, 56), data);

        // At the end of the area what lies past it has nowhere to go.
        model.setSpace(4096);
        // The report starts at 4041, so 55 of its bytes fit and the last would fall on 4096. A
        // start inside the area is accepted and the excess is dropped, unlike a start at 4096
        // itself.
        const QList<QByteArray> atTheEnd = {command(BootloaderModel::Erase, 4096),
                                            command(BootloaderModel::SetAddress, 4096 - 55),
                                            dataReport(data)};
        QCOMPARE(errorAfter(model, atTheEnd), quint8(0));
        QCOMPARE(model.flashContents().right(55), data.left(55));
    }
    void refusedWrites()
    {
        QFETCH(QList<QByteArray>, reports);
        QFETCH(int, error);
        QFETCH(int, address);
        BootloaderModel model;
        instant(model);
        // An earlier firmware fills the area.
        model.setFirmwareValid(true);
        // The table expects no write for a row with a single data report, because that report is
        // the refused one. Only the row that sends the block twice logs a write.
        QCOMPARE(errorAfter(model, reports), quint8(error));
        QCOMPARE(model.address(), quint32(address));
        // Only the first of two reports over the same bytes lands.
        QCOMPARE(model.flashWrites().size(), int(reports.count(dataReport(pattern(56))) > 1));
    }

    void eraseRunsItsTime()
    {
        BootloaderModel model;
        model.setTiming(BootloaderTiming());
        model.setFirmwareValid(true);
        const BootloaderResponse reply =
            model.outputReport(command(BootloaderModel::Erase, 2000), kStart);
        // The command itself is finished after one 1 ms frame, while the erase it started keeps
        // running. The host must poll the state flags to learn when the flash is ready.
        QCOMPARE(reply.doneAtMicros, kStart + 1000);
        // Two 1 KiB pages at 30 ms each.
        const qint64 end = kStart + 2 * 30000;
        // The end time no longer belongs to the erase: one microsecond earlier it is still
        // running, at the end itself the flags are clear.
        QCOMPARE(model.stateFlags(end - 1), quint8(BootloaderModel::EraseRunning));
        QCOMPARE(model.stateFlags(end), quint8(0));
        const QByteArray flash = model.flashContents();
        QCOMPARE(flash.left(2048), QByteArray(2048, char(0xFF)));
        // The first byte of the third page still holds the old firmware's fill value, so the erase
        // stopped after two pages.
        QCOMPARE(flash.at(2048), char(0x5A));
        QVERIFY(!model.firmwareValid());

        // Data during the erase is refused as busy.
        model.outputReport(dataReport(pattern(56)), end - 1000);
        // The data was sent 1000 us before the end, although the state at the end had been read
        // already. Asking about a later time therefore must not finish the erase for good. The
        // refusal stays readable once the erase is over.
        QCOMPARE(model.errorCode(end), BootloaderErrors::kBusy);
    }

    void eraseFaults_data()
    {
        QTest::addColumn<bool>("storage");
        QTest::newRow("image erase") << false;
        QTest::newRow("configuration storage") << true;
    }
    void eraseFaults()
    {
        QFETCH(bool, storage);
        BootloaderModel model;
        model.setTiming(BootloaderTiming());
        // The second argument is the number of erases to let through, so the fault strikes the
        // second one. The count stays at its default of one, which uses the fault up.
        BootloaderFault fault = BootloaderFault::make(BootloaderFault::EraseError, 1);
        fault.value = BootloaderErrors::kProtected;
        model.injectFault(fault);
        const QByteArray erase = storage ? command(BootloaderModel::EraseStorage)
                                         : command(BootloaderModel::Erase, 1008);
        // The second erase fails, once it has run its course: 1 KiB (18
        // reports) or the 2 KiB storage.
        model.outputReport(erase, kStart);
        // Storage takes twice as long as the image because it covers two pages of 30 ms; 1008
        // bytes fit on one.
        const qint64 first = kStart + (storage ? 60000 : 30000);
        QCOMPARE(model.errorCode(first), quint8(0));
        model.outputReport(erase, first);
        const qint64 second = first + (storage ? 60000 : 30000);
        // A failing erase looks like a running one until its time is up. The error must not appear
        // a microsecond early.
        QCOMPARE(model.errorCode(second - 1), quint8(0));
        QCOMPARE(model.status(second).left(2), QByteArray("\x00\x06", 2));
        // The failed storage erase is counted too. An image erase leaves this counter at zero.
        QCOMPARE(model.storageErases(), storage ? 2 : 0);
        QVERIFY(model.pendingFaults().isEmpty());
        // A new erase starts clean.
        model.outputReport(erase, second);
        // Sampled 200 ms later, well after either kind of erase has ended, so a late error would
        // be seen.
        QCOMPARE(model.errorCode(second + 200000), quint8(0));
    }

    // Packets hold up to 64 bytes. A block is programmed when 512 bytes have gathered or when a
    // packet shorter than 64 bytes arrives, including an empty one. 100 bytes are packets of 64
    // and 36, and the second ends the block.
    void bulkBlocks_data()
    {
        QTest::addColumn<QList<int>>("transfers");
        QTest::addColumn<QList<int>>("blocks");
        QTest::newRow("512 bytes") << QList<int>{512} << QList<int>{512};
        QTest::newRow("a short packet ends a block") << QList<int>{100} << QList<int>{100};
        QTest::newRow("a full packet waits for more") << QList<int>{64} << QList<int>{};
        QTest::newRow("until a zero-length packet") << QList<int>{64, 0} << QList<int>{64};
        // The 512 bytes have already closed their block, so the empty packet finds nothing waiting
        // and must not log an empty write.
        QTest::newRow("a zero-length packet after 512 bytes")
            << QList<int>{512, 0} << QList<int>{512};
        QTest::newRow("two blocks in one transfer") << QList<int>{1024} << QList<int>{512, 512};
        // 128 + 384 fill the first block across two transfers; the 10 bytes after it form a short
        // packet and so a second block.
        QTest::newRow("packets add up to a block")
            << QList<int>{128, 384, 10} << QList<int>{512, 10};
    }
    void bulkBlocks()
    {
        QFETCH(QList<int>, transfers);
        QFETCH(QList<int>, blocks);
        BootloaderModel model;
        instant(model);
        model.outputReport(command(BootloaderModel::Erase, 4096), kStart);
        QByteArray sent;
        for (int length : transfers) {
            // Seeding with the bytes sent so far carries the pattern on across transfers: after
            // 128 bytes it would stand at 128 * 7 & 0xFF = 128, which is also the seed.
            const QByteArray data = pattern(length, sent.size());
            QVERIFY(model.bulkOut(data, kStart).ok());
            sent += data;
        }
        QVector<Write> expected;
        quint32 offset = 0;
        for (int length : blocks) {
            expected.append({offset, length, Path::Bulk});
            offset += quint32(length);
        }
        QCOMPARE(model.flashWrites(), expected);
        QCOMPARE(model.address(), offset);
        // Only programmed bytes are compared. For a lone 64-byte packet the offset is 0, as its
        // data still waits for the end of the block.
        QCOMPARE(model.flashContents().left(int(offset)), sent.left(int(offset)));
        // The log keeps transfers as the host sent them, empty ones included, whether or not they
        // completed a block.
        QCOMPARE(model.bulkTransfers(), transfers);
    }

    // A transfer is done when its packets are in, not when the flash is. The eight packets end at
    // 400 us and programming at 2400 us, so an empty packet sent at 500 us waits until 2400 and
    // then takes its own 50 us.
    void bulkBlockProgramsForItsTime()
    {
        BootloaderModel model;
        model.setTiming(BootloaderTiming());
        model.setFirmwareValid(false);
        const BootloaderResponse first = model.bulkOut(pattern(512), kStart);
        // Eight packets of 50 us, then 2 ms of programming.
        QCOMPARE(first.doneAtMicros, kStart + 400);
        QCOMPARE(model.stateFlags(kStart + 400), quint8(BootloaderModel::BlockProgramming));
        QCOMPARE(model.stateFlags(kStart + 2400), quint8(0));
        // The host's zero-length packet waits until the block is programmed.
        QCOMPARE(model.bulkOut(QByteArray(), kStart + 500).doneAtMicros, kStart + 2450);
        // The empty packet that followed the full block added nothing to the address.
        QCOMPARE(model.address(), 512u);
    }

    void rebootKinds_data()
    {
        QTest::addColumn<bool>("programStart");
        QTest::addColumn<int>("kind");
        QTest::addColumn<Departure>("departure");
        QTest::newRow("restart the bootloader") << true << 4 << Departure::RestartBootloader;
        QTest::newRow("start a complete image") << true << 5 << Departure::StartFirmware;
        QTest::newRow("an image without its start stays a bootloader")
            << false << 5 << Departure::RestartBootloader;
    }
    void rebootKinds()
    {
        QFETCH(bool, programStart);
        QFETCH(int, kind);
        QFETCH(Departure, departure);
        BootloaderModel model;
        instant(model);
        model.outputReport(command(BootloaderModel::Erase, 1024), kStart);
        // Starting at 56 leaves the beginning of the flash erased, which makes the image
        // incomplete and turns kind 5 into a restart.
        model.outputReport(command(BootloaderModel::SetAddress, programStart ? 0 : 56), kStart);
        model.outputReport(dataReport(pattern(56)), kStart);
        const BootloaderResponse reply = model.outputReport(command(quint8(kind)), kStart);
        QVERIFY(reply.ok());
        QCOMPARE(reply.departure, departure);
        // Back on the bus it starts afresh, with the flash as it was.
        QCOMPARE(model.address(), 0u);
        // The block had moved the address to 56 or 112, so the zero above comes from the reboot.
        // The write log survives it.
        QCOMPARE(model.flashWrites().size(), 1);
    }

    void statusReadFaults_data()
    {
        QTest::addColumn<QString>("fault");
        // Per read, feature (f) or input (i): "x" stalls, "0" answers no bytes,
        // otherwise the state flags in hex.
        QTest::addColumn<QString>("reads");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one failing read") << "statusfail"
                                          << "f f i"
                                          << "x 00 00";
        // The fault skips one read and then fails two, counting feature and input reads together.
        QTest::newRow("input reads fail too") << "statusfail@1*2"
                                              << "f i f f"
                                              << "00 x x 00";
        // Input reads neither fail nor use this fault up. It has no count in its text and still
        // strikes the second feature read, so it lasts.
        QTest::newRow("feature reads fail, input reads work") << "featurefail"
                                                              << "f i f i"
                                                              << "x 00 x 00";
        QTest::newRow("an empty reply") << "emptystatus"
                                        << "f f"
                                        << "0 00";
        // Both kinds of read use up the count. Without a value in the text the flags read 0x10.
        QTest::newRow("busy for two reads") << "busy*2"
                                            << "f i f"
                                            << "10 10 00";
        QTest::newRow("other state bits") << "busy=0x02"
                                          << "f f"
                                          << "02 00";
    }
    void statusReadFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reads);
        QFETCH(QString, expected);
        BootloaderModel model;
        instant(model);
        QString why;
        model.injectFault(BootloaderFault::parse(fault, &why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QStringList seen;
        for (const QString &read : reads.split(QLatin1Char(' '))) {
            const auto type = read == QLatin1String("f") ? BootloaderModel::ReportType::Feature
                                                         : BootloaderModel::ReportType::Input;
            const BootloaderResponse reply = model.getReport(type, 3, 15, kStart);
            // A stall and an empty reply are different results: the empty one succeeds but carries
            // no bytes, not even the report ID. Otherwise the byte after the ID holds the state
            // flags.
            if (!reply.ok())
                seen << QStringLiteral("x");
            else if (reply.data.isEmpty())
                seen << QStringLiteral("0");
            else
                seen << QString::fromLatin1(reply.data.mid(1, 1).toHex());
        }
        QCOMPARE(seen.join(QLatin1Char(' ')), expected);
    }

    // Three blocks are sent in each row, fewer if the device goes away. The number after the @ is
    // how many pass before the fault, so @2 hits the third. A stalledAt of -1 matches no index and
    // means that no transfer stalls.
    void blockFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("bulk");
        QTest::addColumn<int>("landed");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("stalledAt");
        QTest::addColumn<bool>("gone");
        QTest::newRow("third report refused") << "blockerror@2=5" << false << 2 << 5 << -1 << false;
        QTest::newRow("third bulk block refused")
            << "blockerror@2=7" << true << 2 << 7 << -1 << false;
        QTest::newRow("unplugged at the second report")
            << "unplug@1" << false << 1 << 0 << -1 << true;
        QTest::newRow("unplugged at the second bulk block")
            << "unplug@1" << true << 1 << 0 << -1 << true;
        // A stalled transfer costs only its own block: the other two land and no error is set in
        // the status.
        QTest::newRow("first bulk transfer stalls") << "bulkfail" << true << 2 << 0 << 0 << false;
        QTest::newRow("third bulk transfer stalls") << "bulkfail@2" << true << 2 << 0 << 2 << false;
    }
    void blockFaults()
    {
        QFETCH(QString, fault);
        QFETCH(bool, bulk);
        QFETCH(int, landed);
        QFETCH(int, error);
        QFETCH(int, stalledAt);
        QFETCH(bool, gone);
        BootloaderModel model;
        instant(model);
        model.injectFault(BootloaderFault::parse(fault, nullptr));
        model.outputReport(command(BootloaderModel::Erase, 4096), kStart);
        QList<BootloaderResponse> replies;
        for (int i = 0; i < 3; ++i) {
            replies << (bulk ? model.bulkOut(pattern(512, i), kStart)
                             : model.outputReport(dataReport(pattern(56, i)), kStart));
            QCOMPARE(replies.last().outcome == BootloaderResponse::Outcome::Stalled,
                     i == stalledAt);
            // Stops at the departure, so the last reply is the one that took the device away, and
            // nothing is sent to a model that has left.
            if (replies.last().departure != Departure::Stays)
                break;
        }
        QCOMPARE(model.flashWrites().size(), landed);
        QCOMPARE(model.errorCode(kStart), quint8(error));
        QCOMPARE(replies.last().outcome == BootloaderResponse::Outcome::Gone, gone);
        QCOMPARE(replies.last().departure == Departure::Unplugged, gone);
    }

    void outputReportsTakeAFrameEach()
    {
        BootloaderModel model;
        model.setTiming(BootloaderTiming());
        QList<qint64> done;
        for (int i = 0; i < 3; ++i)
            done
                << model.outputReport(command(BootloaderModel::SetAddress, 0), kStart).doneAtMicros;
        // All three reports were handed over at the same moment, so they queue, each starting when
        // the one before it is done.
        QCOMPARE(done, (QList<qint64>{kStart + 1000, kStart + 2000, kStart + 3000}));
        // The read is not held up by the queued output reports, which run until kStart + 3000: it
        // needs just its own frame.
        QCOMPARE(model.getReport(BootloaderModel::ReportType::Feature, 3, 15, kStart).doneAtMicros,
                 kStart + 1000);
        model.setTiming(BootloaderTiming::instant());
        // With instant timing the report is done at the very time it was sent. That time lies
        // beyond the end of the earlier queue.
        QCOMPARE(
            model.outputReport(command(BootloaderModel::SetAddress, 0), kStart + 5000).doneAtMicros,
            kStart + 5000);
    }

    void statusInputReports()
    {
        BootloaderModel model;
        instant(model);
        model.outputReport(command(BootloaderModel::SetAddress, 7), kStart);
        // Input reports are off until they are switched on, so a command taken before that leaves
        // nothing to collect.
        QVERIFY(model.takeInputReport().isEmpty());

        model.setStatusInputReports(true);
        model.outputReport(command(BootloaderModel::SetAddress, 9), kStart);
        // Not a report the bootloader takes: no answer.
        model.outputReport(QByteArray(64, '\x07'), kStart);
        // Exactly one report is waiting, the answer to SET_ADDRESS 9. Turning the setting on did
        // not bring back an answer for address 7.
        QCOMPARE(model.takeInputReport(), char(3) + model.status(kStart));
        QVERIFY(model.takeInputReport().isEmpty());
        // An unread interrupt endpoint keeps the newest reports only.
        for (int i = 0; i < BootloaderModel::kMaxInputReports + 5; ++i)
            model.outputReport(command(BootloaderModel::SetAddress, quint32(i)), kStart);
        // Report ID, flags, error, then the address.
        QCOMPARE(quint8(model.takeInputReport().at(3)), quint8(5));
    }

    void setFeature()
    {
        BootloaderModel model;
        QVERIFY(model.setFeature(QByteArray("\x03xyz"), kStart).ok());
        // The length is passed explicitly because the leading zero byte would otherwise end the
        // string at once. The refused report is still recorded in featureReports().
        QVERIFY(!model.setFeature(QByteArray("\x00xyz", 4), kStart).ok());
        QCOMPARE(model.featureReports(),
                 (QList<QByteArray>{QByteArray("\x03xyz"), QByteArray("\x00xyz", 4)}));
        QVERIFY(!model.getReport(BootloaderModel::ReportType::Feature, 1, 64, kStart).ok());
    }

    // The text reads kind, then optionally @skip, *count and =value. Left out, the skip is 0,
    // while the default count and value depend on the kind.
    void faultTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("skip");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("value");
        QTest::newRow("defaults") << "eraseerror" << int(BootloaderFault::EraseError) << 0 << 1
                                  << 1;
        QTest::newRow("all parts")
            << "blockerror@3*2=5" << int(BootloaderFault::BlockError) << 3 << 2 << 5;
        // The word "all" is stored as a count of -1, which stands for no limit.
        QTest::newRow("hex value")
            << "busy*all=0x11" << int(BootloaderFault::Busy) << 0 << -1 << 0x11;
        QTest::newRow("the quirk lasts")
            << "featurefail" << int(BootloaderFault::FeatureStatusFails) << 0 << -1 << 0;
    }
    void faultTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(int, skip);
        QFETCH(int, count);
        QFETCH(int, value);
        // Starts out non-empty, so the test also shows that a successful parse clears an old
        // message.
        QString why = QStringLiteral("stale");
        const BootloaderFault fault = BootloaderFault::parse(text, &why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(int(fault.kind), kind);
        QCOMPARE(fault.skip, skip);
        QCOMPARE(fault.count, count);
        QCOMPARE(fault.value, value);
    }

    void badFaultTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown kind") << "wobble";
        // Values have to fit in one byte, so 255 is the largest and 256 the first one refused.
        QTest::newRow("value out of range") << "busy=256";
        QTest::newRow("value where none is taken") << "unplug=3";
        QTest::newRow("skip not a number") << "bulkfail@x";
        QTest::newRow("count missing") << "statusfail*";
    }
    void badFaultTexts()
    {
        QFETCH(QString, text);
        QString why;
        BootloaderFault::parse(text, &why);
        // The message must name the fault kind. Cutting the text at =, @ and * leaves just that:
        // "bulkfail@x" gives "bulkfail". An empty message fails here too, so a bad text that was
        // accepted is caught.
        QVERIFY(why.contains(text.section(QLatin1Char('='), 0, 0)
                                 .section(QLatin1Char('@'), 0, 0)
                                 .section(QLatin1Char('*'), 0, 0)));
    }
};

QTEST_GUILESS_MAIN(TestBootloaderModel)
#include "tst_bootloadermodel.moc"
