// The runner's command rules, and a whole update through its worker thread
// against the simulated bootloader.
#include "bootloadertiming.h"
#include "devicelab.h"
#include "firmwarepackagecodec.h"
#include "rs485adapterdevice.h"
#include "rs485busmodel.h"
#include "uartbootloadertiming.h"
#include "updaterfixtures.h"
#include "workerrecorder.h"
#include "zarada_runner.h"
#include "zarada_worker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

namespace {
// connectRunner() and the second Setup share these arguments, so the second refusal comes from the
// existing connection and not from a difference in the request.
const QVariantMap kSetup = {
    {QStringLiteral("products"), QStringList{QStringLiteral("TS DFU Interface")}}};
} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every case
// gets a new runner and recorder on a freshly plugged bootloader. The lab and the temporary
// directory last for the whole run.
class tst_ZaradaRunner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void commandsThatNeverReachTheWorker_data();
    void commandsThatNeverReachTheWorker();
    void secondSetupWhileConnected();
    void busyRefusesWithoutResult();
    void wholeUpdate();
    void abortEndsAFlashPromptly();
    void uartRunnerUpdatesOverTheBus();

private:
    bool waitForEnds(int count, int timeoutMs = 20000);
    bool connectRunner();

    // Declared before the lab, which serves it through an adapter.
    Rs485BusModel m_bus;
    std::unique_ptr<DeviceLab> m_lab;
    std::unique_ptr<zarada_runner> m_runner;
    std::unique_ptr<WorkerRecorder> m_recorder;
    QTemporaryDir m_dir;
};

// One lab for the whole run: libusb keeps one context per process.
void tst_ZaradaRunner::initTestCase()
{
    m_lab = std::make_unique<DeviceLab>(DeviceLab::Bootloader);
    QVERIFY2(m_lab->isValid(), qPrintable(m_lab->errorString()));
}

void tst_ZaradaRunner::init()
{
    // Unplugging first gives the new runner a device that no earlier test has left open. The
    // timing is reset because some tests slow the erase down, and the received reports are cleared
    // because one test requires that there are none.
    m_lab->unplugBootloader();
    m_lab->bootloader().setTiming(BootloaderTiming::instant());
    m_lab->bootloader().clearReceived();
    QVERIFY(m_lab->plugBootloader());
    m_runner = std::make_unique<zarada_runner>(zarada_runner::USB);
    m_recorder = std::make_unique<WorkerRecorder>(m_runner.get());
}

void tst_ZaradaRunner::cleanup()
{
    // A test that failed halfway may leave a command running, so the worker is stopped before the
    // objects it reports to go away. The recorder goes before the runner it listens to.
    m_runner->abort();
    m_recorder.reset();
    m_runner.reset();
}

void tst_ZaradaRunner::cleanupTestCase()
{
    m_lab.reset();
}

bool tst_ZaradaRunner::waitForEnds(int count, int timeoutMs)
{
    // qWaitFor() keeps the event loop turning, which lets signals from the worker thread reach the
    // recorder. The count is cumulative since the last clear(), and more ends than asked for also
    // satisfy it, so tests compare the whole list afterwards.
    return QTest::qWaitFor([&] { return m_recorder->ends.size() >= count; }, timeoutMs);
}

bool tst_ZaradaRunner::connectRunner()
{
    m_runner->exec(zarada_worker::Setup, kSetup);
    // The first end may be read only because waitForEnds() is tested before it: after a timeout
    // the list is empty and the && stops there.
    const bool ok = waitForEnds(1) && m_recorder->ends.constFirst().second &&
                    m_runner->isConnected() && !m_runner->isBusy();
    // Setup's own end and infos are dropped, so callers count from 1 for their first command.
    m_recorder->clear();
    return ok;
}

void tst_ZaradaRunner::commandsThatNeverReachTheWorker_data()
{
    QTest::addColumn<int>("command");
    // True means that exec() answers with a failed result, false that it gives no result at all.
    // Neither kind may leave an error or reach the device.
    QTest::addColumn<bool>("answered");

    // A missing key is refused at once; the storage commands are reserved.
    QTest::newRow("CheckFW without file") << int(zarada_worker::CheckFW) << true;
    QTest::newRow("Flash without file") << int(zarada_worker::Flash) << true;
    QTest::newRow("Reboot without mode") << int(zarada_worker::Reboot) << true;
    QTest::newRow("FlashStor") << int(zarada_worker::FlashStor) << false;
    QTest::newRow("ReadStor") << int(zarada_worker::ReadStor) << false;
    QTest::newRow("EraseStor") << int(zarada_worker::EraseStor) << false;
    QTest::newRow("unknown number") << 42 << false;
}

void tst_ZaradaRunner::commandsThatNeverReachTheWorker()
{
    QFETCH(int, command);
    QFETCH(bool, answered);

    m_runner->exec(command);
    QVERIFY(!m_runner->isBusy());
    // No event loop has run since exec(), so the refusal must have been emitted from within the
    // call itself.
    if (answered)
        QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{command, false}}));
    // Nothing more arrives later from the worker thread.
    QTest::qWait(100);
    QCOMPARE(m_recorder->ends.size(), answered ? 1 : 0);
    QVERIFY(m_recorder->errors.isEmpty());
    QVERIFY(m_lab->bootloader().outputReports().isEmpty());
}

void tst_ZaradaRunner::secondSetupWhileConnected()
{
    QVERIFY(connectRunner());
    m_runner->exec(zarada_worker::Setup, kSetup);
    // The text is the error's number and message joined by errorTexts(). It is checked without
    // waiting, so the runner has to refuse before exec() returns.
    QCOMPARE(m_recorder->errorTexts(),
             QStringList{QStringLiteral("3:Already connected to a device")});
    // The extra parentheses keep the commas of the template and the braces from splitting the
    // macro's arguments.
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::Setup, false}}));
    QVERIFY(m_runner->isConnected());
}

void tst_ZaradaRunner::busyRefusesWithoutResult()
{
    BootloaderTiming slowErase = BootloaderTiming::instant();
    // At 100000 µs per KiB each KiB takes 0.1 s to erase, which keeps the runner busy while the
    // second command is sent. Instant timing could finish first.
    slowErase.eraseMicrosPerKiB = 100000;
    m_lab->bootloader().setTiming(slowErase);
    QVERIFY(connectRunner());

    m_runner->exec(zarada_worker::EraseEEPROM);
    QVERIFY(m_runner->isBusy());
    m_runner->exec(zarada_worker::Status);
    QCOMPARE(m_recorder->errorTexts(), QStringList{QStringLiteral("3:Busy")});
    QVERIFY(waitForEnds(1));
    // Status left only an error: the single end belongs to the erase, which the refusal did not
    // disturb.
    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::EraseEEPROM, true}}));
    QVERIFY(!m_runner->isBusy());
}

void tst_ZaradaRunner::wholeUpdate()
{
    QVERIFY(connectRunner());
    const QByteArray image(3000, '\x5a');
    const QString path = m_dir.filePath(QStringLiteral("fw.dfu"));
    {
        // The block closes the file, and so flushes it, before the worker opens the same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(FirmwarePackageCodec::build(m_lab->bootloader().boardId(),
                                               QStringLiteral("fw 3.3Z"), image));
    }
    const QVariantMap withFile = {{QStringLiteral("file"), path}};
    // Each command waits for the end of the one before, since a busy runner refuses a new one. The
    // counts run from 1 to 5 because ends accumulate.
    m_runner->exec(zarada_worker::Status);
    QVERIFY(waitForEnds(1));
    m_runner->exec(zarada_worker::Info);
    QVERIFY(waitForEnds(2));
    m_runner->exec(zarada_worker::CheckFW, withFile);
    QVERIFY(waitForEnds(3));
    m_runner->exec(zarada_worker::Flash, withFile);
    QVERIFY(waitForEnds(4));
    m_runner->exec(zarada_worker::Reboot, {{QStringLiteral("mode"), 5}});
    QVERIFY(waitForEnds(5));

    QCOMPARE(m_recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::Status, true},
                                                        {zarada_worker::Info, true},
                                                        {zarada_worker::CheckFW, true},
                                                        {zarada_worker::Flash, true},
                                                        {zarada_worker::Reboot, true}}));
    QVERIFY(m_recorder->errors.isEmpty());
    QCOMPARE(m_recorder->infos.constFirst().second.value<DFUStatus>().boardId,
             m_lab->bootloader().boardId());
    // The description is expected twice because two commands read the package, CheckFW and Flash.
    QCOMPARE(m_recorder->infoTexts(zarada_worker::IDfuDescr),
             (QStringList{QStringLiteral("fw 3.3Z"), QStringLiteral("fw 3.3Z")}));
    QCOMPARE(m_recorder->progress.constLast(), 100);
    QCOMPARE(m_lab->bootloader().flashContents().left(image.size()), image);
    // A reboot leaves the runner connected by its own account.
    QVERIFY(m_runner->isConnected());
}

void tst_ZaradaRunner::abortEndsAFlashPromptly()
{
    BootloaderTiming slowErase = BootloaderTiming::instant();
    // At one second per KiB, the 16 KiB image alone would need about 16 s to erase, far beyond the
    // one second that abort() is given below.
    slowErase.eraseMicrosPerKiB = 1000000;
    m_lab->bootloader().setTiming(slowErase);
    QVERIFY(connectRunner());
    const QString path = m_dir.filePath(QStringLiteral("big.dfu"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(FirmwarePackageCodec::build(m_lab->bootloader().boardId(), QString(),
                                               QByteArray(16 * 1024, '\1')));
    }
    m_runner->exec(zarada_worker::Flash, {{QStringLiteral("file"), path}});
    // Waiting for a progress of -1 proves that the flash is under way in the worker. Aborting
    // earlier might only catch a command that had not begun.
    QVERIFY(QTest::qWaitFor([&] { return m_recorder->progress.contains(-1); }, 5000));

    QElapsedTimer clock;
    clock.start();
    m_runner->abort();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // The abort came before any image data was written.
    QVERIFY(m_lab->bootloader().flashWrites().isEmpty());
}

// A UART runner drives the RS-485 worker: a whole update of a bootloader on
// a bus behind an adapter in the same lab.
void tst_ZaradaRunner::uartRunnerUpdatesOverTheBus()
{
    UartBootloaderModel &device = m_bus.addBootloader(5);
    device.setTiming(UartBootloaderTiming::instant());
    auto adapter = std::make_unique<Rs485AdapterDevice>(m_bus);
    // The name is read now because the adapter pointer is empty once it has been moved into the
    // lab.
    const QString port = adapter->nodeName();
    QString error;
    QVERIFY2(m_lab->addDevice(std::move(adapter), &error), qPrintable(error));

    zarada_runner uart(zarada_runner::UART);
    WorkerRecorder recorder(&uart);
    // This hides the member of the same name, which watches the recorder of the USB runner from
    // init() and would time out here. Nothing clears this recorder, so Setup counts as end 1.
    const auto waitForEnds = [&](int count) {
        return QTest::qWaitFor([&] { return recorder.ends.size() >= count; }, 20000);
    };
    uart.exec(zarada_worker::Setup, {{QStringLiteral("port"), port},
                                     {QStringLiteral("baudrate"), 115200},
                                     {QStringLiteral("address"), 5}});
    QVERIFY(waitForEnds(1));
    QVERIFY(uart.isConnected());

    const QByteArray image = UpdaterFixtures::makeImage(700, 3);
    const QString path = UpdaterFixtures::writePackage(m_dir.filePath(QStringLiteral("uart.dfu")),
                                                       image, device.boardId(), QString());
    QVERIFY(!path.isEmpty());
    uart.exec(zarada_worker::Flash, {{QStringLiteral("file"), path}});
    QVERIFY(waitForEnds(2));
    uart.exec(zarada_worker::Reboot, {{QStringLiteral("mode"), 5}});
    QVERIFY(waitForEnds(3));

    QCOMPARE(recorder.ends, (QList<QPair<int, bool>>{{zarada_worker::Setup, true},
                                                     {zarada_worker::Flash, true},
                                                     {zarada_worker::Reboot, true}}));
    QVERIFY(recorder.errors.isEmpty());
    QCOMPARE(
        recorder.infoTexts(zarada_worker::ISerial),
        QStringList{QStringLiteral("0x5:") + QLatin1String(UartBootloaderModel::kDefaultIdentity)});
    QCOMPARE(device.flashContents().left(image.size()), image);
    QVERIFY(device.isRunningFirmware());
    // cleanup() aborts only m_runner, so this local runner is stopped here, while its recorder
    // still exists.
    uart.abort();
}

// No widgets are used; a core application is enough to deliver the worker's signals.
QTEST_GUILESS_MAIN(tst_ZaradaRunner)
#include "tst_zarada_runner.moc"
