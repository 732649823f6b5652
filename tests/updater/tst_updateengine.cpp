// The update engine's sequence over the simulated bootloader, with the
// engine's own pauses made short: each update runs in milliseconds, and what
// it reports (phases, one outcome, the device's state, the history record) is
// compared with what the bootloader really holds.
#include "bootloaderfault.h"
#include "bootloadertiming.h"
#include "devicelab.h"
#include "updateengine.h"
#include "updatehistory.h"
#include "updaterfixtures.h"

#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
// The pauses and limits of the worker are left at their defaults; only the search and the settling
// after a reboot are shortened. notFound() relies on the three attempts.
UpdateTiming quick()
{
    UpdateTiming timing;
    timing.searchAttempts = 3;
    timing.searchIntervalMs = 0;
    timing.rebootSettleMs = 0;
    return timing;
}

// Only the accepted products are set, everything else about the target stays at its default.
UpdateTarget usbTarget()
{
    UpdateTarget target;
    target.products = UpdaterFixtures::bootloaderProducts();
    return target;
}

// One engine run in one go, and everything it said.
struct Run
{
    // The slots capture this and write to the members below, so a Run has to stay where it was
    // built. Connecting in the constructor, before a test can start the engine, means that no
    // signal of the run is missed.
    explicit Run(UpdateHistory *history = nullptr, const UpdateTiming &timing = quick())
        : engine(usbTarget(), timing)
    {
        engine.setHistory(history);
        QObject::connect(&engine, &UpdateEngine::phaseChanged,
                         [this](UpdatePhase phase) { phases.append(phase); });
        QObject::connect(&engine, &UpdateEngine::searchAttemptFailed,
                         [this](int attempts) { failedAttempts = attempts; });
        // A later outcome replaces the earlier one but the count goes on, so a test that expects
        // exactly one has to compare outcomes as well.
        QObject::connect(&engine, &UpdateEngine::updateFinished, [this](const UpdateOutcome &o) {
            outcome = o;
            ++outcomes;
        });
        QObject::connect(&engine, &UpdateEngine::historyUnwritable,
                         [this](const QString &message) { historyMessages.append(message); });
    }
    // Spins the event loop until the first outcome and returns false on timeout. The count is
    // never set back, so after one outcome this returns true at once: a second update needs a new
    // Run, or a signal spy as in stepByStep().
    bool finish(int timeoutMs = 20000)
    {
        return QTest::qWaitFor([this] { return outcomes > 0; }, timeoutMs);
    }

    UpdateEngine engine;
    QList<UpdatePhase> phases;
    // The last number the engine reported, not a count kept here; 0 means that no failed attempt
    // was reported.
    int failedAttempts = 0;
    UpdateOutcome outcome;
    int outcomes = 0;
    QStringList historyMessages;
};
} // namespace

// Each test drives real engine objects against the one lab in m_lab. QtTest calls init() before
// every test function and every data row, so faults, timings and flash contents set by one row do
// not reach the next.
class TestUpdateEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase() { m_lab.reset(); }

    void run_data();
    void run();
    void notFound();
    void failureNamesTheStep_data();
    void failureNamesTheStep();
    void stop_data();
    void stop();
    void packageCheckedOnce();
    void stuckEraseEndsWithTheDeviceState();
    void oneUpdatePerDevice();
    void stepByStep();
    void historyRecord();
    void unwritableHistory();
    void testPauses_data();
    void testPauses();

private:
    // Writes a package file and returns its path. A board of 0 stands for the board of the lab's
    // bootloader. The default name is shared, so two packages needed at the same time must have
    // different names, as in oneUpdatePerDevice().
    QString package(int size, quint32 board = 0, const QString &name = QStringLiteral("fw.dfu"));

    std::unique_ptr<DeviceLab> m_lab;
    // Shared by all tests of the run, and removed with its files when the test object goes.
    QTemporaryDir m_dir;
};

// One lab for the whole run: libusb keeps one context per process.
void TestUpdateEngine::initTestCase()
{
    // QSignalSpy can record an argument, and a queued connection can carry one, only if its type
    // is known to the meta-type system.
    qRegisterMetaType<UpdateOutcome>();
    qRegisterMetaType<RebootKind>();
    QVERIFY(m_dir.isValid());
    m_lab = std::make_unique<DeviceLab>(DeviceLab::Bootloader);
    QVERIFY2(m_lab->isValid(), qPrintable(m_lab->errorString()));
}

void TestUpdateEngine::init()
{
    // The model is reset and given its timing while off the bus, so the host sees a device that is
    // already in its starting state when it is plugged in again.
    m_lab->unplugBootloader();
    m_lab->bootloader().reset();
    m_lab->bootloader().setTiming(BootloaderTiming::instant());
    QVERIFY(m_lab->plugBootloader());
}

QString TestUpdateEngine::package(int size, quint32 board, const QString &name)
{
    // The seed is the size, so run() can build the same image again from the size alone and
    // compare it with the flash.
    return UpdaterFixtures::writePackage(
        m_dir.filePath(name), UpdaterFixtures::makeImage(size, quint32(size)),
        board ? board : m_lab->bootloader().boardId(), QStringLiteral("fw 3.3Z"));
}

void TestUpdateEngine::run_data()
{
    using Kind = UpdateOutcome::Kind;
    using State = UpdateOutcome::DeviceState;
    using P = UpdatePhase;
    QTest::addColumn<int>("size");
    // The package's board, not the device's: a value other than 0 makes a package for a different
    // board.
    QTest::addColumn<quint32>("board"); // 0: the lab's
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("launch");
    QTest::addColumn<UpdateOutcome::Kind>("kind");
    QTest::addColumn<UpdateOutcome::DeviceState>("state");
    QTest::addColumn<QList<UpdatePhase>>("phases");

    QTest::newRow("written and launched")
        << 3000 << 0u << true << QString() << true << Kind::Done << State::Written
        << QList<P>{P::Searching, P::Checking, P::Erasing, P::Writing, P::Launching, P::Done};
    // Without a launch there is no Launching phase, and the device is expected to stay on the bus.
    // This row also takes the report path, as bulk is false.
    QTest::newRow("written, left in the bootloader")
        << 3000 << 0u << false << QString() << false << Kind::Done << State::Written
        << QList<P>{P::Searching, P::Checking, P::Erasing, P::Writing, P::Done};
    QTest::newRow("another board: refused at the check")
        << 3000 << 0x4C520001u << true << QString() << true << Kind::Refused << State::Untouched
        << QList<P>{P::Searching, P::Checking, P::Idle};
    // One byte over the space is the smallest size to refuse. The board is right here, so the
    // package's text is expected to have been read, although the phases are the same three as for
    // the wrong board; run() tells the two rows apart by the board column.
    QTest::newRow("larger than the space: refused before the erase")
        << int(BootloaderModel::kDefaultSpace) + 1 << 0u << true << QString() << true
        << Kind::Refused << State::Untouched << QList<P>{P::Searching, P::Checking, P::Idle};
    QTest::newRow("erase fails") << 3000 << 0u << true << "eraseerror" << true << Kind::Failed
                                 << State::Erased
                                 << QList<P>{P::Searching, P::Checking, P::Erasing, P::Idle};
    // Three blocks pass and the fourth one sent is refused with error 5, so some of the image is
    // already in the flash and the state is PartlyWritten, not Erased.
    QTest::newRow("block refused while writing")
        << 3000 << 0u << false << "blockerror@3=5" << true << Kind::Failed << State::PartlyWritten
        << QList<P>{P::Searching, P::Checking, P::Erasing, P::Writing, P::Idle};
}

void TestUpdateEngine::run()
{
    QFETCH(int, size);
    QFETCH(quint32, board);
    QFETCH(bool, bulk);
    QFETCH(QString, fault);
    QFETCH(bool, launch);
    QFETCH(UpdateOutcome::Kind, kind);
    QFETCH(UpdateOutcome::DeviceState, state);
    QFETCH(QList<UpdatePhase>, phases);
    // init() has already plugged the device in. The interfaces are changed while it is off the
    // bus, so that the host enumerates it anew with the right set.
    m_lab->unplugBootloader();
    m_lab->bootloader().setBulkInterface(bulk);
    QVERIFY(m_lab->plugBootloader());
    if (!fault.isEmpty()) {
        QString why;
        // parse() explains in why what it could not read. Checking it makes a misspelt fault in
        // the table fail the row instead of letting it run with no fault at all.
        m_lab->bootloader().injectFault(BootloaderFault::parse(fault, &why));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
    const QString file = package(size, board);
    const QByteArray image = UpdaterFixtures::makeImage(size, quint32(size));

    Run run;
    run.engine.run(file, launch);
    QVERIFY(run.finish());
    // finish() returns at the first outcome. A little more time in the event loop gives a wrong
    // second outcome, or a late phase, the chance to arrive before they are compared.
    QTest::qWait(20);
    QCOMPARE(run.outcomes, 1);
    QCOMPARE(run.outcome.kind, kind);
    QCOMPARE(run.outcome.state, state);
    QCOMPARE(run.phases, phases);
    QCOMPARE(run.outcome.messages.isEmpty(), kind == UpdateOutcome::Kind::Done);
    // The package's text is read once its board has been found right.
    QCOMPARE(run.engine.packageText().isEmpty(), phases.size() == 3 && board != 0);

    // What the outcome says is what the bootloader holds.
    switch (state) {
    // Untouched is checked from both sides: no block reached the flash, and the old firmware still
    // counts as valid, which it would not after an erase.
    case UpdateOutcome::DeviceState::Untouched:
        QVERIFY(m_lab->bootloader().flashWrites().isEmpty());
        QVERIFY(m_lab->bootloader().firmwareValid());
        break;
    // Both states leave no valid firmware and a device still on the bus. What separates them is
    // whether any block was written, so flashWrites() must be empty for Erased and only for
    // Erased.
    case UpdateOutcome::DeviceState::Erased:
    case UpdateOutcome::DeviceState::PartlyWritten:
        QVERIFY(!m_lab->bootloader().firmwareValid());
        QCOMPARE(m_lab->bootloader().flashWrites().isEmpty(),
                 state == UpdateOutcome::DeviceState::Erased);
        QVERIFY(m_lab->isBootloaderPlugged());
        break;
    case UpdateOutcome::DeviceState::Written:
        // Only the first size bytes are compared; the flash beyond the image is not looked at.
        QCOMPARE(m_lab->bootloader().flashContents().left(size), image);
        // A launched firmware takes the bootloader off the bus; without a launch it must still be
        // there.
        QCOMPARE(m_lab->isBootloaderPlugged(), !launch);
        break;
    }
}

void TestUpdateEngine::failureNamesTheStep_data()
{
    using Kind = UpdateOutcome::Kind;
    using State = UpdateOutcome::DeviceState;
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<UpdateOutcome::Kind>("kind");
    QTest::addColumn<UpdateOutcome::DeviceState>("state");
    // The one message, as it starts; and words it must not have, from
    // reports of a fallback the update did not survive or of a package that
    // was not to blame.
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("unsaid");

    // 3000 bytes: 6 bulk blocks, 54 reports; each sent first block is the
    // image's second.
    const QStringList noFallback{"fallback", "erase request", "()"};
    QTest::newRow("erase error 3, bulk path")
        << true << "eraseerror=3" << Kind::Failed << State::Erased
        << "erasing: the bootloader reported error 3 (invalid address)" << noFallback;
    QTest::newRow("erase error, report path")
        << false << "eraseerror=1" << Kind::Failed << State::Erased
        << "erasing: the bootloader reported error 1 (flash operation)"
        << QStringList{"cannot erase the old firmware"};
    // 3000 bytes in reports of 56 bytes make 54 blocks. Sending starts at the second block, so
    // blocks 2, 3 and 4 pass and block 5 is refused; it begins at byte 4 * 56 = 224.
    QTest::newRow("block refused, report path")
        << false << "blockerror@3=5" << Kind::Failed << State::PartlyWritten
        << "writing block 5 of 54 (byte 224): the bootloader reported error 5 (write to "
           "non-erased area)"
        << QStringList();
    // Bulk blocks are 512 bytes, so the first one sent is block 2 at byte 512. The device goes
    // before that block is stored, hence Erased and not PartlyWritten.
    QTest::newRow("unplugged at the first bulk block")
        << true << "unplug" << Kind::Failed << State::Erased
        << "writing block 2 of 6 (byte 512): " << noFallback;
    // Blocks 2, 3 and 4 are written before the device goes at block 5, which begins at byte 4 *
    // 512 = 2048.
    QTest::newRow("unplugged while writing, bulk path")
        << true << "unplug@3" << Kind::Failed << State::PartlyWritten
        << "writing block 5 of 6 (byte 2048): " << noFallback;
    // Ten blocks, 2 to 11, are written first; block 12 begins at byte 11 * 56 = 616.
    QTest::newRow("unplugged while writing, report path")
        << false << "unplug@10" << Kind::Failed << State::PartlyWritten
        << "writing block 12 of 54 (byte 616): " << noFallback;
    // A feature read that fails is tried once more as an input read: two
    // failures lose one status. The first read is the search's.
    QTest::newRow("status lost at the package check")
        << true << "statusfail@1*2" << Kind::Failed << State::Untouched
        << "checking the package: the device did not answer its status request (GET_STATUS)"
        << QStringList{"invalid", "Incompatible", "refused"};
    // Two good reads are let through here, the search's and the package check's, so the loss falls
    // on the read made just before the erase. The message still names the package check, and
    // nothing has been erased.
    QTest::newRow("status lost at the flash's own check")
        << true << "statusfail@2*2" << Kind::Failed << State::Untouched
        << "checking the package: the device did not answer its status request (GET_STATUS)"
        << QStringList{"invalid", "Incompatible", "refused"};
}

// Every failure ends in one message that names the step and what happened
// there; the device's state is the outcome's.
void TestUpdateEngine::failureNamesTheStep()
{
    QFETCH(bool, bulk);
    QFETCH(QString, fault);
    QFETCH(UpdateOutcome::Kind, kind);
    QFETCH(UpdateOutcome::DeviceState, state);
    QFETCH(QString, said);
    QFETCH(QStringList, unsaid);
    m_lab->unplugBootloader();
    m_lab->bootloader().setBulkInterface(bulk);
    QVERIFY(m_lab->plugBootloader());
    QString why;
    m_lab->bootloader().injectFault(BootloaderFault::parse(fault, &why));
    QVERIFY2(why.isEmpty(), qPrintable(why));

    Run run;
    run.engine.run(package(3000), true);
    QVERIFY(run.finish());
    const QString message = run.outcome.message();
    QCOMPARE(run.outcome.kind, kind);
    QCOMPARE(run.outcome.state, state);
    // Only the start is compared, because in the unplug rows the text after the colon is left
    // open.
    QVERIFY2(message.startsWith(said), qPrintable(message));
    QVERIFY2(!message.contains(QLatin1Char('\n')), qPrintable(message));
    for (const QString &word : unsaid)
        QVERIFY2(!message.contains(word), qPrintable(message));
}

// Three attempts with no pause between them: no bootloader is found at once.
void TestUpdateEngine::notFound()
{
    // Undoes the plugging done by init(), which leaves the search nothing to find.
    m_lab->unplugBootloader();
    Run run;
    QElapsedTimer clock;
    clock.start();
    run.engine.run(package(100), true);
    QVERIFY(run.finish());
    QCOMPARE(run.outcome.kind, UpdateOutcome::Kind::NotFound);
    QCOMPARE(run.outcome.state, UpdateOutcome::DeviceState::Untouched);
    // The number set as searchAttempts in quick().
    QCOMPARE(run.failedAttempts, 3);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

void TestUpdateEngine::stop_data()
{
    // 0 stops straight after run() returns, 1 once the package has been accepted, 2 when the
    // progress reaches 5 percent.
    QTest::addColumn<int>("when");
    QTest::addColumn<UpdateOutcome::DeviceState>("state");
    QTest::newRow("before anything is erased") << 0 << UpdateOutcome::DeviceState::Untouched;
    QTest::newRow("during the checks before the erase")
        << 1 << UpdateOutcome::DeviceState::Untouched;
    QTest::newRow("while writing") << 2 << UpdateOutcome::DeviceState::PartlyWritten;
}

// A stop before the erase changes nothing, also one that comes while the
// flash checks the package; one while writing leaves an image without its
// first block, which the bootloader never starts.
void TestUpdateEngine::stop()
{
    QFETCH(int, when);
    QFETCH(UpdateOutcome::DeviceState, state);
    const bool whileWriting = when == 2;
    // Replaces the instant timing set by init(), in all three rows.
    BootloaderTiming timing;
    if (when == 1)
        timing.controlMicros = 80000;
    m_lab->bootloader().setTiming(timing);
    Run run;
    if (whileWriting) {
        // Every progress report from 5 percent on calls stop() again, so the engine has to accept
        // a repeated stop.
        QObject::connect(&run.engine, &UpdateEngine::progress, [&run](int percent) {
            if (percent >= 5)
                run.engine.stop();
        });
    } else if (when == 1) {
        // Queued: the flash has been handed to the worker, which checks the
        // package before it erases.
        QObject::connect(
            &run.engine, &UpdateEngine::packageAccepted, &run.engine, [&run] { run.engine.stop(); },
            Qt::QueuedConnection);
    }
    // 64 KiB is long enough that most of the image is still to be written when the progress
    // reaches 5 percent.
    run.engine.run(package(64 * 1024), true);
    // The event loop has not run since run() was called, so the stop comes before the engine can
    // handle any event of its search.
    if (when == 0)
        run.engine.stop();
    // Without the instant timing the device may take longer, so the limit is three times the usual
    // one.
    QVERIFY(run.finish(60000));
    QCOMPARE(run.outcome.kind, UpdateOutcome::Kind::Cancelled);
    QCOMPARE(run.outcome.state, state);
    QVERIFY(m_lab->isBootloaderPlugged());
    QCOMPARE(m_lab->bootloader().firmwareValid(), !whileWriting);
    QCOMPARE(m_lab->bootloader().flashWrites().isEmpty(), !whileWriting);
}

// A bootloader that never ends its erase: the update fails with the step
// named and says the device is erased, within the limit given.
void TestUpdateEngine::stuckEraseEndsWithTheDeviceState()
{
    BootloaderTiming stuck = BootloaderTiming::instant();
    // 100 seconds for each KiB, far beyond both the erase limit set below and the 20 seconds of
    // finish(), so only the engine's own limit can end this update in time.
    stuck.eraseMicrosPerKiB = 100000000;
    m_lab->bootloader().setTiming(stuck);
    UpdateTiming timing = quick();
    timing.workerLimits.eraseMinimumMs = 300;
    // With nothing added per KiB the limit is 300 ms whatever the size to erase.
    timing.workerLimits.eraseMsPerKiB = 0;
    Run run(nullptr, timing);
    run.engine.run(package(4096), true);
    QVERIFY(run.finish());
    QCOMPARE(run.outcome.kind, UpdateOutcome::Kind::Failed);
    QCOMPARE(run.outcome.state, UpdateOutcome::DeviceState::Erased);
    QVERIFY2(run.outcome.message().startsWith(QStringLiteral("erasing: ")),
             qPrintable(run.outcome.message()));
}

// A second update of a device under update is refused before it touches
// anything, naming who holds the device; the first one goes on unharmed.
void TestUpdateEngine::oneUpdatePerDevice()
{
    BootloaderTiming slowErase = BootloaderTiming::instant();
    // 200 ms for each KiB, so about 0.8 s for a 4 KiB image: time enough for the second engine to
    // search and be refused while the first still erases.
    slowErase.eraseMicrosPerKiB = 200000;
    m_lab->bootloader().setTiming(slowErase);
    Run first;
    Run second;
    // The second update starts from within the first one's signal, when the first is known to hold
    // the device. It writes its package under another name so that the first one's file is left
    // alone.
    QObject::connect(&first.engine, &UpdateEngine::phaseChanged, [&](UpdatePhase phase) {
        if (phase == UpdatePhase::Erasing && second.outcomes == 0)
            second.engine.run(package(4096, 0, QStringLiteral("second.dfu")), false);
    });
    first.engine.run(package(4096), false);
    // This wait also drives the first engine, as both live in the same event loop.
    QVERIFY(second.finish());
    QCOMPARE(second.outcome.kind, UpdateOutcome::Kind::Refused);
    QCOMPARE(second.outcome.state, UpdateOutcome::DeviceState::Untouched);
    // Both engines run in this process, so the holder named in the message has this program's own
    // name and process number.
    QVERIFY2(second.outcome.message().contains(
                 QStringLiteral("is being updated by another program (%1, process %2 on ")
                     .arg(QCoreApplication::applicationName())
                     .arg(QCoreApplication::applicationPid())),
             qPrintable(second.outcome.message()));
    QVERIFY(first.finish());
    QCOMPARE(first.outcome.kind, UpdateOutcome::Kind::Done);

    // Once the first has ended, the device is free again.
    m_lab->bootloader().setTiming(BootloaderTiming::instant());
    // A new Run, because finish() on the earlier ones would return at once with their old outcome.
    Run third;
    third.engine.run(package(4096), false);
    QVERIFY(third.finish());
    QCOMPARE(third.outcome.kind, UpdateOutcome::Kind::Done);
}

// The package is checked once: the board at the check, then one status read
// for the space and the idle state before the erase.
void TestUpdateEngine::packageCheckedOnce()
{
    // Guards the trace, which the observer may fill from a thread other than the one that clears
    // it.
    QMutex mutex;
    QList<QByteArray> trace;
    Run run;
    bool ready = false;
    // The search reads the status too. Clearing the trace when it is over leaves only the reads of
    // the check and the flash to be counted.
    QObject::connect(&run.engine, &UpdateEngine::ready, [&] {
        QMutexLocker lock(&mutex);
        trace.clear();
        ready = true;
    });
    m_lab->bootloader().setTraceObserver([&](const QByteArray &text) {
        QMutexLocker lock(&mutex);
        trace.append(text);
    });
    run.engine.run(package(3000), false);
    QVERIFY(run.finish());
    // The loop below reads the trace without the mutex, and the observer refers to locals of this
    // function, so it is taken off first.
    m_lab->bootloader().setTraceObserver(nullptr);
    QCOMPARE(run.outcome.kind, UpdateOutcome::Kind::Done);
    QVERIFY(ready);

    int statusReads = 0;
    bool erased = false;
    for (const QByteArray &line : qAsConst(trace)) {
        // The first such line is taken as the erase request. Counting stops there, since status
        // reads that follow the erase are not part of the checks.
        if (line.startsWith("output 01 02")) {
            erased = true;
            break;
        }
        // A status can be fetched as a feature or as an input report, so both forms count. A
        // feature read that had to be repeated as an input read would therefore show as an extra
        // one.
        if (line == "get feature 3" || line == "get input 3")
            ++statusReads;
    }
    QVERIFY(erased);
    QCOMPARE(statusReads, 2);
}

// As the window drives it: search, check, a declined offer, then the
// accepted one and a launch after the pause.
void TestUpdateEngine::stepByStep()
{
    Run run;
    // The spies are made before the search starts. wait() only returns true for a signal emitted
    // after it is called, so each step must report through the event loop and not from within its
    // own call.
    QSignalSpy connected(&run.engine, &UpdateEngine::connected);
    QSignalSpy ready(&run.engine, &UpdateEngine::ready);
    QSignalSpy accepted(&run.engine, &UpdateEngine::packageAccepted);
    QSignalSpy flashed(&run.engine, &UpdateEngine::flashEnded);
    QSignalSpy settled(&run.engine, &UpdateEngine::rebootSettled);
    run.engine.search();
    QVERIFY(ready.wait(10000));
    QCOMPARE(connected.count(), 1);
    QVERIFY(run.engine.isConnected());
    QCOMPARE(run.engine.status().boardId, m_lab->bootloader().boardId());
    QVERIFY(!run.engine.description().isEmpty());

    const QString file = package(2000);
    run.engine.checkPackage(file);
    QVERIFY(accepted.wait(10000));
    QCOMPARE(accepted.constFirst().constFirst().toString(), QStringLiteral("fw 3.3Z"));
    QCOMPARE(run.outcomes, 0);
    // decline() reports its outcome before it returns: the next line checks the count without
    // running the event loop.
    run.engine.decline();
    QCOMPARE(run.outcomes, 1);
    QCOMPARE(run.outcome.kind, UpdateOutcome::Kind::Cancelled);
    QVERIFY(m_lab->bootloader().flashWrites().isEmpty());

    // After a declined offer the same connection is used for a new check; no second search is
    // needed.
    run.engine.checkPackage(file);
    QVERIFY(accepted.wait(10000));
    run.engine.flash();
    QVERIFY(flashed.wait(10000));
    // The outcome has to be out by the time the wait for flashEnded returns.
    QCOMPARE(run.outcomes, 2);
    QCOMPARE(run.outcome.kind, UpdateOutcome::Kind::Done);
    run.engine.reboot(RebootKind::LaunchFirmware);
    QVERIFY(settled.wait(10000));
    QCOMPARE(settled.constFirst().constFirst().value<RebootKind>(), RebootKind::LaunchFirmware);
    // The reboot is a step of its own here and adds no outcome to that of the flash.
    QCOMPARE(run.outcomes, 2);
    // Retried, because with no settling pause the engine may report the reboot before the lab has
    // taken the device off the bus.
    QTRY_VERIFY(!m_lab->isBootloaderPlugged());
}

void TestUpdateEngine::historyRecord()
{
    // The history folder is not made here, so writing the record has to create it.
    UpdateHistory history(m_dir.filePath(QStringLiteral("history/updates.jsonl")));
    const QString file = package(5000, 0, QStringLiteral("vorlan2-fw-3.3Z.dfu"));
    Run run(&history);
    run.engine.run(file, false);
    QVERIFY(run.finish());
    QCOMPARE(run.outcome.kind, UpdateOutcome::Kind::Done);
    QVERIFY(run.historyMessages.isEmpty());

    const UpdateHistory::Contents contents = history.read();
    QCOMPARE(contents.skipped, 0);
    QCOMPARE(contents.records.size(), 1);
    const UpdateRecord &r = contents.records.constFirst();
    QCOMPARE(r.transport, QStringLiteral("usb"));
    QCOMPARE(r.device, m_lab->bootloader().serialNumber());
    QVERIFY(r.hasBoard);
    QCOMPARE(r.board, m_lab->bootloader().boardId());
    // The record keeps the file's name without its folder.
    QCOMPARE(r.file, QStringLiteral("vorlan2-fw-3.3Z.dfu"));
    QCOMPARE(r.imageSize, qint64(5000));
    QCOMPARE(r.text, QStringLiteral("fw 3.3Z"));
    // After a complete write the text of the package is what the device is recorded to run.
    QCOMPARE(r.firmwareAfter, QStringLiteral("fw 3.3Z"));
    QCOMPARE(r.outcome, QStringLiteral("done"));
    QCOMPARE(r.state, QStringLiteral("written"));
    // The difference is taken in either direction, with a minute's tolerance.
    QVERIFY(qAbs(r.time.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    // An independent hash of the whole package file, not just of the image in it. sha256sum prints
    // 64 hex digits and then the file name, so only the first 64 characters are compared. The tool
    // must be installed where the test runs.
    QProcess sha;
    sha.start(QStringLiteral("sha256sum"), {file});
    QVERIFY(sha.waitForFinished());
    QCOMPARE(r.sha256, QString::fromLatin1(sha.readAllStandardOutput().left(64)));
}

// A history that cannot be written stops no update and is reported once.
void TestUpdateEngine::unwritableHistory()
{
    // A folder where a file stands cannot be made, not even by root.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    // Creates an empty file; the temporary QFile closes it at the end of the statement.
    QFile(blocker).open(QIODevice::WriteOnly);
    UpdateHistory history(blocker + QStringLiteral("/updates.jsonl"));
    QStringList messages;
    for (int i = 0; i < 2; ++i) {
        // QtTest calls init() once for the whole function, so the second pass has to restore the
        // device itself.
        init();
        Run run(&history);
        run.engine.run(package(1000), false);
        QVERIFY(run.finish());
        QCOMPARE(run.outcome.kind, UpdateOutcome::Kind::Done);
        // Collected over two engines that share one history object: the second update must not
        // repeat the message of the first.
        messages += run.historyMessages;
    }
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.constFirst().contains(blocker), qPrintable(messages.constFirst()));
}

void TestUpdateEngine::testPauses_data()
{
    QTest::addColumn<QByteArray>("value"); // the variable's; null: unset
    QTest::addColumn<int>("capMs");        // -1: the values as given
    QTest::newRow("unset") << QByteArray() << -1;
    QTest::newRow("empty") << QByteArray("") << -1;
    QTest::newRow("none") << QByteArray("0") << 0;
    QTest::newRow("short") << QByteArray("20") << 20;
    // 1000 is the largest value accepted. 1001 in the next row is ignored altogether, not cut down
    // to 1000.
    QTest::newRow("the bound") << QByteArray("1000") << 1000;
    QTest::newRow("past the bound") << QByteArray("1001") << -1;
    QTest::newRow("negative") << QByteArray("-5") << -1;
    // Common number parsers take a leading plus or space, so this row and the next need a stricter
    // check than a plain conversion.
    QTest::newRow("signed") << QByteArray("+5") << -1;
    QTest::newRow("spaced") << QByteArray(" 5") << -1;
    QTest::newRow("with a unit") << QByteArray("5ms") << -1;
    // Does not fit in 32 bits, and must be ignored instead of wrapping to some small cap.
    QTest::newRow("huge") << QByteArray("99999999999") << -1;
}

// The test hook of the programs the suite starts: a bounded cap on the
// pauses, nothing else, and nothing unless the value is a plain number.
void TestUpdateEngine::testPauses()
{
    QFETCH(QByteArray, value);
    QFETCH(int, capMs);
    const char *name = UpdateTiming::kTestPauseVariable;
    // Null and empty are different rows: null removes the variable, empty sets it with no text.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
    const UpdateTiming given;
    // Works on a copy and leaves given as it was, so given can serve as the reference below.
    const UpdateTiming timing = given.withTestPauses();
    // Done before the comparisons, because a failing QCOMPARE returns at once and would leave the
    // variable set for whatever runs next.
    qunsetenv(name);

    // A cap only shortens: with 20, a pause of 50 becomes 20 and one of 5 stays 5. With 0 every
    // capped pause goes, and -1 expects no change.
    const auto capped = [capMs](int ms) { return capMs < 0 ? ms : qMin(ms, capMs); };
    QCOMPARE(timing.searchIntervalMs, capped(given.searchIntervalMs));
    QCOMPARE(timing.rebootSettleMs, capped(given.rebootSettleMs));
    QCOMPARE(timing.workerPauses.erasePollMs, capped(given.workerPauses.erasePollMs));
    QCOMPARE(timing.workerPauses.addressPollMs, capped(given.workerPauses.addressPollMs));
    QCOMPARE(timing.workerPauses.programPollMs, capped(given.workerPauses.programPollMs));
    QCOMPARE(timing.workerPauses.eraseSettleMs, capped(given.workerPauses.eraseSettleMs));
    // A restart request still reaches the wire, and the limits stay.
    QCOMPARE(timing.workerPauses.restartSettleMs, given.workerPauses.restartSettleMs);
    QCOMPARE(timing.workerPauses.exchangePauseMs, given.workerPauses.exchangePauseMs);
    QCOMPARE(timing.workerPauses.scanSlots, given.workerPauses.scanSlots);
    QCOMPARE(timing.searchAttempts, given.searchAttempts);
    QCOMPARE(timing.workerLimits.eraseMinimumMs, given.workerLimits.eraseMinimumMs);
    QCOMPARE(timing.workerLimits.blockMs, given.workerLimits.blockMs);
}

// Gives the test a QCoreApplication, whose event loop the waits need, without requiring a display.
QTEST_GUILESS_MAIN(TestUpdateEngine)
#include "tst_updateengine.moc"
