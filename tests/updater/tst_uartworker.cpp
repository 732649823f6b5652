// The UART worker end to end: the real QSerialPort code of the RS-485 link
// against UART bootloaders on the lab's simulated bus.
#include "appidentity.h"
#include "dfustatus.h"
#include "firmwarepackagecodec.h"
#include "rs485buslab.h"
#include "uartbootloaderfault.h"
#include "uartbootloadertiming.h"
#include "uartmessage.h"
#include "updaterfixtures.h"
#include "workerrecorder.h"
#include "workerpauses.h"
#include "zarada_uart_worker.h"

#include <QFile>
#include <QSerialPort>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {
using Ends = QList<QPair<int, bool>>;
using Fault = UartBootloaderFault;
using Request = UartBootloaderFault::Request;
// The lab's default device sits here; tests that need other addresses build their own bus with
// makeLab().
constexpr quint8 kAddress = 5;

using UpdaterFixtures::FileChange;
using UpdaterFixtures::makeImage;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QByteArray setAddress(quint32 address)
{
    // The address follows the two command bytes with its low byte first: 248 gives 01 01 f8 00 00
    // 00. The last byte needs no mask, as the shift leaves only eight bits.
    return hex("0101") + char(address & 0xFF) + char((address >> 8) & 0xFF) +
           char((address >> 16) & 0xFF) + char(address >> 24);
}
} // namespace

// Each test drives a real worker over the port of a simulated bus and then looks from two sides:
// at what the worker reported, through the recorder, and at what the bus and the device saw.
// init() gives every test one instant device at kAddress and an unconnected worker.
class tst_UartWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void setupAtOneAddress_data();
    void setupAtOneAddress();
    void scan_data();
    void scan();
    void lineParametersComeFromTheSettings();
    void statusAndDescription();
    void badReplies_data();
    void badReplies();
    void lateReplyIsNotTakenForTheNext();
    void flash_data();
    void flash();
    void bootloaderErrors_data();
    void bootloaderErrors();
    void neverBricks_data();
    void neverBricks();
    void abortDuringErase();
    void refusedWhileBusy();
    void eraseConfigurationStorage();
    void reboot_data();
    void reboot();
    void commandsWithoutConnection();
    void portHeldByAnotherProgram();
    void packageChangedDuringFlash_data();
    void packageChangedDuringFlash();
    void stopDuringTheChecksPreventsTheErase();
    void stuckBootloaderWaitsEnd_data();
    void stuckBootloaderWaitsEnd();

private:
    void makeLab(const QList<quint8> &addresses, int baud = 115200);
    // "[ADDR/]FAULT" on the bus; nothing for an empty text.
    void injectFault(const QString &fault);
    void renewWorker();
    // "port", "baudrate" and, unless it is invalid, "address".
    QVariantMap setupParams(quint32 baud, const QVariant &address = QVariant()) const;
    bool connectWorker(int address = kAddress, quint32 baud = 115200);
    // Runs setup and checks what every setup shows: one end, no error (no
    // device is no message), the device line or none, and one identify to
    // `asked`.
    void verifySetup(const QVariantMap &params, quint8 asked, const QString &announced);
    QString writePackage(const QByteArray &image);
    // The requests that change the device, without the status polls.
    QList<QByteArray> writeRequests() const;

    // The worker opens the lab's port and the recorder is attached to the worker, so the
    // declaration order matters: members are destroyed in reverse, the recorder first and the lab
    // after the worker.
    std::unique_ptr<Rs485BusLab> m_lab;
    std::unique_ptr<zarada_uart_worker> m_worker;
    std::unique_ptr<WorkerRecorder> m_recorder;
    QTemporaryDir m_dir;
};

void tst_UartWorker::initTestCase()
{
    // A QSettings made without arguments finds its store by the application's organization and
    // name, so the identity has to be set before init() first clears the settings.
    setCoreApplicationIdentity();
}

void tst_UartWorker::init()
{
    // Some tests store a baud rate; left behind, it would change the line of the next test.
    QSettings().clear();
    makeLab({kAddress});
}

void tst_UartWorker::cleanup()
{
    // Same order as at destruction: the recorder before the worker it watches, the worker before
    // the lab whose port it may hold open.
    m_recorder.reset();
    m_worker.reset();
    m_lab.reset();
}

void tst_UartWorker::makeLab(const QList<quint8> &addresses, int baud)
{
    // init() has already built a lab when a test asks for its own, so the old recorder, worker and
    // lab go first. The settings are left alone, which lets a test store a baud rate before
    // calling this.
    cleanup();
    m_lab = std::make_unique<Rs485BusLab>(addresses);
    QVERIFY2(m_lab->isValid(), qPrintable(m_lab->errorString()));
    // This is the rate of the simulated devices. The worker opens its port at its own, and the two
    // may differ on purpose.
    m_lab->bus().setBaud(baud);
    // Without delays in the devices the tests run fast. A test that needs a slow erase or reply
    // sets its own timing after this point.
    for (UartBootloaderModel *device : m_lab->bus().bootloaders())
        device->setTiming(UartBootloaderTiming::instant());
    renewWorker();
}

void tst_UartWorker::injectFault(const QString &fault)
{
    QString why;
    // An empty text short-circuits the check, so rows without a fault never reach the bus.
    QVERIFY2(fault.isEmpty() || m_lab->bus().injectFault(fault, &why), qPrintable(why));
}

// Replaces the worker but keeps the lab, so the device keeps its flash contents and its state, as
// when the program is started again.
void tst_UartWorker::renewWorker()
{
    // The recorder is attached to the old worker and must go before that one is replaced.
    m_recorder.reset();
    m_worker = makeBrieflyPausingWorker<zarada_uart_worker>();
    m_recorder = std::make_unique<WorkerRecorder>(m_worker.get());
}

QVariantMap tst_UartWorker::setupParams(quint32 baud, const QVariant &address) const
{
    QVariantMap params{{QStringLiteral("port"), m_lab->portName()},
                       {QStringLiteral("baudrate"), baud}};
    // A missing address makes the worker ask the whole bus, so the key is left out rather than
    // filled with a placeholder.
    if (address.isValid())
        params.insert(QStringLiteral("address"), address);
    return params;
}

bool tst_UartWorker::connectWorker(int address, quint32 baud)
{
    m_worker->setup(setupParams(baud, address));
    // Comparing the whole list also refuses a setup that ends twice.
    const bool ok = m_recorder->ends == Ends{{zarada_worker::Setup, true}};
    // Drops the setup's own report and its identify request, so that the test which follows counts
    // only what its command caused. The result is returned, not verified here, so that the
    // caller's QVERIFY ends the test itself.
    m_recorder->clear();
    m_lab->bus().clearTraffic();
    return ok;
}

QString tst_UartWorker::writePackage(const QByteArray &image)
{
    // The directory is shared by all tests of the class, so the counter gives each package a file
    // of its own.
    static int serial = 0;
    // The board ID is the one the simulated bootloader reports by default, so the package matches
    // the device it is written to.
    return UpdaterFixtures::writePackage(
        m_dir.filePath(QStringLiteral("package%1.dfu").arg(++serial)), image,
        UartBootloaderModel::kDefaultBoardId, QStringLiteral("fw 3.3Z"));
}

QList<QByteArray> tst_UartWorker::writeRequests() const
{
    QList<QByteArray> requests;
    for (const UARTMessage &frame : m_lab->bus().hostFrames()) {
        // Only the status request, a lone 03, is dropped. How many polls a command needs depends
        // on timing, so they would make an exact comparison unstable.
        if (frame.payload != hex("03"))
            requests << frame.payload;
    }
    return requests;
}

void tst_UartWorker::verifySetup(const QVariantMap &params, quint8 asked, const QString &announced)
{
    m_worker->setup(params);
    // An empty announcement stands for a setup that finds nothing and must end with false.
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Setup, !announced.isEmpty()}}));
    QVERIFY(m_recorder->errors.isEmpty());
    QCOMPARE(m_recorder->infoTexts(zarada_worker::ISerial),
             announced.isEmpty() ? QStringList() : QStringList{announced});
    // After the line's sync pattern, which is no frame.
    const QList<UARTMessage> frames = m_lab->bus().hostFrames();
    // One frame, even when nothing answers: setup does not repeat its identify request.
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].address, asked);
    QCOMPARE(frames[0].payload, hex("06"));
}

void tst_UartWorker::setupAtOneAddress_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QByteArray>("identity");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("announced");

    // The line shown is the address in hexadecimal without leading zeros, a colon and the identity
    // text.
    QTest::newRow("address 5") << 5 << QByteArray("Vorlan2 RS485 boot 2.1") << 5 << QString()
                               << QStringLiteral("0x5:Vorlan2 RS485 boot 2.1");
    QTest::newRow("hexadecimal in the line")
        << 31 << QByteArray("X1") << 31 << QString() << QStringLiteral("0x1f:X1");
    // The device at 5 stays quiet when 6 is asked, so nothing is announced.
    QTest::newRow("another address answers nothing")
        << 5 << QByteArray("X1") << 6 << QString() << QString();
    // The right device answers but puts address 6 in its reply; the address is compared, and the
    // reply does not count.
    QTest::newRow("reply from another address")
        << 5 << QByteArray("X1") << 5 << QStringLiteral("wrongaddr:identify=6") << QString();
    // At one address the length does not matter; the text ends at its zero.
    QTest::newRow("short identity reply")
        << 5 << QByteArray("X1") << 5 << QStringLiteral("wronglen:identify=-20")
        << QStringLiteral("0x5:X1");
    // Noise ahead of a frame must be passed over, and in the next row a frame that arrives in
    // parts must be joined, without losing the reply.
    QTest::newRow("stray bytes before the reply")
        << 5 << QByteArray("X1") << 5 << QStringLiteral("stray=5") << QStringLiteral("0x5:X1");
    QTest::newRow("reply in pieces")
        << 5 << QByteArray("X1") << 5 << QStringLiteral("split=4") << QStringLiteral("0x5:X1");
    QTest::newRow("bad checksum") << 5 << QByteArray("X1") << 5 << QStringLiteral("badsum")
                                  << QString();
    QTest::newRow("silent") << 5 << QByteArray("X1") << 5 << QStringLiteral("silent") << QString();
}

void tst_UartWorker::setupAtOneAddress()
{
    QFETCH(int, device);
    QFETCH(QByteArray, identity);
    QFETCH(int, asked);
    QFETCH(QString, fault);
    QFETCH(QString, announced);

    // Replaces the lab from init(), because the device's address comes from the row. The identity
    // and the fault have to be in place before setup asks.
    makeLab({quint8(device)});
    m_lab->bootloader(quint8(device)).setIdentity(identity);
    injectFault(fault);

    verifySetup(setupParams(115200, asked), quint8(asked), announced);
}

void tst_UartWorker::scan_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<QList<quint8>>("devices");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("announced");
    QTest::addColumn<QString>("listed"); // the notice when several answered

    // The devices are created in the order 9, 2, 3, yet 0x3 comes first: the order of the answers
    // follows the address, not the creation.
    const QString twoFound =
        QStringLiteral("2 devices answered on the bus: 0x3, 0x9. The first, 0x3, is used.");
    // The device at 2 answers with 23 bytes, which a scan does not take.
    QTest::newRow("115200, first full reply decides")
        << 115200 << QList<quint8>{9, 2, 3} << QStringLiteral("2/wronglen:identify")
        << QStringLiteral("0x3:Vorlan2 RS485 boot 2.1") << twoFound;
    // Nor one of 25 bytes: only an identity of exactly 24 is a scan reply.
    QTest::newRow("115200, a longer reply is skipped too")
        << 115200 << QList<quint8>{9, 2, 3} << QStringLiteral("2/wronglen:identify=1")
        << QStringLiteral("0x3:Vorlan2 RS485 boot 2.1") << twoFound;
    // Two devices at one address talk at once; their replies are lost.
    QTest::newRow("921600, a collision")
        << 921600 << QList<quint8>{4, 4, 7} << QString()
        << QStringLiteral("0x7:Vorlan2 RS485 boot 2.1") << QString();
    // An empty bus is no error message, only a setup that ends with false.
    QTest::newRow("921600, no device")
        << 921600 << QList<quint8>{} << QString() << QString() << QString();
}

void tst_UartWorker::scan()
{
    QFETCH(int, baud);
    QFETCH(QList<quint8>, devices);
    QFETCH(QString, fault);
    QFETCH(QString, announced);
    QFETCH(QString, listed);

    // The port opens with the stored rate, so it has to match the bus before setup runs.
    QSettings().setValue(QStringLiteral("RS485/Baud"), baud);
    makeLab(devices, baud);
    injectFault(fault);
    // Two devices at one address with different identities.
    if (devices.count(4) > 1)
        m_lab->bus().bootloaders().at(1)->setIdentity("Twin");

    // No address: the whole bus.
    verifySetup(setupParams(quint32(baud)), UARTMessage::kBroadcast, announced);
    // Exactly one collision proves that the twins at address 4 did talk at once, and that devices
    // at different addresses did not.
    QCOMPARE(m_lab->bus().collisions(), devices.count(4) > 1 ? 1 : 0);
    QCOMPARE(m_recorder->infoTexts(zarada_worker::INotify),
             listed.isEmpty() ? QStringList() : QStringList{listed});
    // Every device answered in its own slot: the rest of the replies are
    // whole frames.
    if (announced.isEmpty())
        return;
    // A status request right after the scan would fail if leftovers of the other devices' replies
    // were taken for its answer. The setup's end is still recorded, hence the look at the last
    // entry only.
    m_worker->getstatus();
    QCOMPARE(m_recorder->ends.constLast(), qMakePair(int(zarada_worker::Status), true));
}

void tst_UartWorker::lineParametersComeFromTheSettings()
{
    // The port opens with the stored "RS485" rate; the bus listens at its own.
    struct Row
    {
        int stored;
        int bus;
        bool found;
    };
    // In the second row the parameters name 9600, the rate of the bus, but 115200 is stored. The
    // device is not found, which shows that the stored rate decides.
    for (const Row &row : {Row{9600, 9600, true}, Row{115200, 9600, false}}) {
        QSettings().setValue(QStringLiteral("RS485/Baud"), row.stored);
        makeLab({kAddress}, row.bus);
        m_worker->setup(setupParams(quint32(row.bus), kAddress));
        QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Setup, row.found}}));
        // Garbled bytes on the bus show that the request was sent at the wrong rate, rather than
        // not sent at all.
        QCOMPARE(m_lab->bus().garbledBytes() > 0, !row.found);
    }
}

void tst_UartWorker::statusAndDescription()
{
    m_lab->bootloader(kAddress).setSpace(65536);
    // At 25 characters this is longer than the 24 bytes of an identity, so the description cannot
    // come from the identify reply.
    m_lab->bootloader(kAddress).setDescription("Vorlan2 RS-485 boot 2.1 S");
    QVERIFY(connectWorker());

    m_worker->getstatus();
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Status, true}}));
    // One info only: the status arrives as a single DFUStatus value, not as separate texts.
    QCOMPARE(m_recorder->infos.size(), 1);
    QCOMPARE(m_recorder->infos[0].first, int(zarada_worker::IStatus));
    const DFUStatus status = m_recorder->infos[0].second.value<DFUStatus>();
    QCOMPARE(status.space, 65536u);
    QCOMPARE(status.boardId, UartBootloaderModel::kDefaultBoardId);
    QCOMPARE(status.flags, quint8(0));
    QCOMPARE(status.errorCode, quint8(0));

    m_recorder->clear();
    m_worker->getinfo();
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Info, true}}));
    QCOMPARE(m_recorder->infoTexts(zarada_worker::IDescr),
             QStringList{QStringLiteral("Vorlan2 RS-485 boot 2.1 S")});
    // Clearing the recorder does not clear the bus traffic, so the status request is still frame 0
    // and the description request is frame 1.
    QCOMPARE(m_lab->bus().hostFrames().size(), 2);
    QCOMPARE(m_lab->bus().hostFrames()[1].payload, hex("04"));
}

void tst_UartWorker::badReplies_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");

    const int status = zarada_worker::Status;
    const QString statusError = QStringLiteral("3:Status request error");
    // A status reply has exactly 15 bytes; one fewer and one more are both refused, so the length
    // is not treated as a minimum.
    QTest::newRow("status of 14 bytes") << status << "wronglen:status=-1" << statusError;
    QTest::newRow("status of 16 bytes") << status << "wronglen:status=1" << statusError;
    QTest::newRow("status from another address") << status << "wrongaddr:status=6" << statusError;
    QTest::newRow("status, bad checksum") << status << "badsum:status" << statusError;
    QTest::newRow("status, no reply") << status << "noreply:status" << statusError;
    QTest::newRow("description, no reply")
        << int(zarada_worker::Info) << "silent:describe" << QStringLiteral("3:GET INFO error");
}

// A reply that does not count ends the command with its error and nothing
// read.
void tst_UartWorker::badReplies()
{
    QFETCH(int, command);
    QFETCH(QString, fault);
    QFETCH(QString, error);

    QVERIFY(connectWorker());
    // Injected only after the connection stands, because faults without a named request, such as
    // "silent", would otherwise hit the identify request too.
    injectFault(fault);
    if (command == zarada_worker::Status)
        m_worker->getstatus();
    else
        m_worker->getinfo();
    QCOMPARE(m_recorder->ends, (Ends{{command, false}}));
    QCOMPARE(m_recorder->errorTexts(), QStringList{error});
    // Nothing read: only the failure's own account.
    for (const auto &info : qAsConst(m_recorder->infos))
        QCOMPARE(info.first, int(zarada_worker::IFailure));
}

void tst_UartWorker::lateReplyIsNotTakenForTheNext()
{
    QVERIFY(connectWorker());
    // The device does answer, but only after the worker has stopped waiting, so this request
    // fails.
    injectFault(QStringLiteral("late:status"));
    m_worker->getstatus();
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Status, false}}));
    // The status reply arrives after its wait and is queued...
    QTest::qWait(300);
    m_recorder->clear();
    // ...and the description that follows is still the description.
    m_worker->getinfo();
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Info, true}}));
    QCOMPARE(m_recorder->infoTexts(zarada_worker::IDescr),
             QStringList{QString::fromLatin1(UartBootloaderModel::kDefaultDescription)});
}

// Blocks hold 248 bytes. The columns are the offsets in the order they are written and the
// percentages reported from 0 on.
void tst_UartWorker::flash_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("written");
    QTest::addColumn<QList<int>>("progress");

    // Body blocks from 248 on, then the first block at 0.
    QTest::newRow("100: the first block only") << 100 << QList<int>{0} << QList<int>{0, 100};
    QTest::newRow("248: one whole block") << 248 << QList<int>{0} << QList<int>{0, 100};
    // The single body byte is 1 of 249, or 0.4 percent, which is reported as a second 0 before the
    // first block brings 100.
    QTest::newRow("249: one byte after the first block")
        << 249 << QList<int>{248, 0} << QList<int>{0, 0, 100};
    // The body is 248 bytes at 248 and 104 at 496, then comes the first block at 0: 248 / 600 is
    // 41 percent, 352 / 600 is 59, and the last block makes it 100.
    QTest::newRow("600") << 600 << QList<int>{248, 496, 0} << QList<int>{0, 41, 59, 100};
}

void tst_UartWorker::flash()
{
    QFETCH(int, size);
    QFETCH(QList<int>, written);
    QFETCH(QList<int>, progress);

    QVERIFY(connectWorker());
    const QByteArray image = makeImage(size, quint32(size));
    m_worker->flash(writePackage(image));
    QVERIFY2(m_recorder->errors.isEmpty(), qPrintable(m_recorder->errorTexts().join('\n')));
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Flash, true}}));

    // Erase, then each phase sets its address and writes its blocks.
    QList<QByteArray> expected{hex("0102")};
    // An image of at most 248 bytes has no body, so the address 248 must not be set at all.
    if (written.size() > 1)
        expected << setAddress(248);
    for (const int offset : written) {
        // The address is sent once per phase. The block at 496 follows the one at 248 without a
        // new address, so the device has to advance by itself.
        if (offset == 0)
            expected << setAddress(0);
        // mid() stops at the end of the image: for 600 bytes the block at 496 has only 104 and is
        // sent without filling.
        expected << hex("02") + image.mid(offset, 248);
    }
    QCOMPARE(writeRequests(), expected);

    const QByteArray flash = m_lab->bootloader(kAddress).flashContents();
    QCOMPARE(flash.left(size), image);
    // Behind the image the flash must still be erased, all 0xff; a stray or overlong write would
    // show here.
    QCOMPARE(flash.mid(size), QByteArray(flash.size() - size, '\xff'));
    QVERIFY(m_lab->bootloader(kAddress).firmwareValid());

    // The erase shows as -1 steps, then the writing as percentages.
    const QList<int> steps = m_recorder->progress;
    const int zero = steps.indexOf(0);
    // At least one -1 step must precede the 0; the check also fails when no 0 was reported at all.
    QVERIFY(zero > 0);
    QCOMPARE(steps.mid(0, zero), QVector<int>(zero, -1).toList());
    QCOMPARE(steps.mid(zero), progress);
    QCOMPARE(m_recorder->infoTexts(zarada_worker::IStatus),
             (QStringList{QStringLiteral("Erasing..."), QStringLiteral("Flashing...")}));
}

void tst_UartWorker::bootloaderErrors_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("errors");

    // Blocks are counted from 0 in the order written, so data@1 is the one at 496. By then 248 of
    // 600 bytes are done, hence the 41 in the message.
    QTest::newRow("error 7 at the second body block")
        << 600 << QStringLiteral("writeerror:data@1=7")
        << QStringList{QStringLiteral("5:stopped flashing at 41 - internal error crc error")};
    QTest::newRow("error 7 at the first block")
        << 100 << QStringLiteral("writeerror=7")
        << QStringList{QStringLiteral("5:stopped flashing at 0 - internal error crc error")};
    // A code without a known name still ends the flash with a readable message.
    QTest::newRow("unknown code") << 100 << QStringLiteral("writeerror=9")
                                  << QStringList{QStringLiteral(
                                         "5:stopped flashing at 0 - internal error unknown error")};
    QTest::newRow("erase error") << 600 << QStringLiteral("eraseerror")
                                 << QStringList{QStringLiteral("3:cannot erase the old firmware")};
}

void tst_UartWorker::bootloaderErrors()
{
    QFETCH(int, size);
    QFETCH(QString, fault);
    QFETCH(QStringList, errors);

    QVERIFY(connectWorker());
    injectFault(fault);
    m_worker->flash(writePackage(makeImage(size, 11)));
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Flash, false}}));
    QCOMPARE(m_recorder->errorTexts(), errors);
    // Holds for every row: the first block is written last, so an earlier failure leaves no valid
    // firmware start.
    QVERIFY(!m_lab->bootloader(kAddress).firmwareValid());
}

void tst_UartWorker::neverBricks_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("imageComplete");

    // 1000 bytes: four body blocks, then the first. A device that falls
    // silent at each, and a corrupt reply or one of the wrong length to the
    // status poll after each.
    for (int block = 0; block < 5; ++block) {
        // Five blocks and three kinds of fault give 15 rows. The body blocks lie at 248, 496, 744
        // and 992, the last with 8 bytes, and block 4 is the one at 0.
        for (const char *kind : {"vanish", "badsum", "wronglen"}) {
            const QString fault = QStringLiteral("%1:data@%2").arg(QLatin1String(kind)).arg(block);
            // A bad reply after the first block, the last one written, comes
            // when the whole image is in place.
            const bool complete = block == 4 && qstrcmp(kind, "vanish") != 0;
            QTest::newRow(qPrintable(fault)) << fault << complete;
        }
    }
}

// Whatever goes wrong at whichever block, the command ends once, the device
// is still a bootloader, never with a valid start before the image, and the
// next flash works.
void tst_UartWorker::neverBricks()
{
    QFETCH(QString, fault);
    QFETCH(bool, imageComplete);

    // The reference stays good through renewWorker(), which leaves the lab alone; a call to
    // makeLab() would destroy the device behind it.
    UartBootloaderModel &device = m_lab->bootloader(kAddress);
    // The device starts with valid firmware, so the later check shows a change made by the flash
    // and not the initial state.
    QVERIFY(device.firmwareValid());
    QVERIFY(connectWorker());
    injectFault(fault);
    const QByteArray image = makeImage(1000, 100);
    const QString package = writePackage(image);
    m_worker->flash(package);
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Flash, false}}));
    QCOMPARE(m_recorder->errorTexts(), QStringList{QStringLiteral("3:GET_STATUS")});
    // The firmware becomes valid only with the first block. With data@4 and a bad reply the block
    // is in place although the command reports failure; for the other rows the start is missing.
    QCOMPARE(device.firmwareValid(), imageComplete);
    if (imageComplete)
        QCOMPARE(device.flashContents().left(image.size()), image);
    QVERIFY(!device.isRunningFirmware());

    // Brings a silent device back. The new worker then connects from scratch, and the same package
    // must go through.
    device.clearFaults();
    renewWorker();
    QVERIFY(connectWorker());
    m_worker->flash(package);
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Flash, true}}));
    const QByteArray flash = device.flashContents();
    QCOMPARE(flash.left(image.size()), image);
    // Nothing of the broken attempt may remain behind the image, so the second flash has to erase
    // again.
    QCOMPARE(flash.mid(image.size()), QByteArray(flash.size() - image.size(), '\xff'));
    QVERIFY(device.firmwareValid());
}

void tst_UartWorker::abortDuringErase()
{
    UartBootloaderTiming slowErase = UartBootloaderTiming::instant();
    // Slow enough for the erase to be still running when the timer fires after 800 ms.
    slowErase.eraseMicrosPerKiB = 20000;
    m_lab->bootloader(kAddress).setTiming(slowErase);
    QVERIFY(connectWorker());
    // The timer belongs to the thread that runs flash(), so it can fire only because the worker
    // handles events while it waits for the erase.
    QTimer::singleShot(800, m_worker.get(), [this] { m_worker->abort(); });
    m_worker->flash(writePackage(makeImage(4096, 5)));
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Flash, false}}));
    QCOMPARE(m_recorder->errorTexts(), QStringList{QStringLiteral("3:aborted")});
    // The erase had begun, but no block may follow an abort.
    QVERIFY(m_lab->bootloader(kAddress).flashWrites().isEmpty());
}

void tst_UartWorker::refusedWhileBusy()
{
    QVERIFY(connectWorker());
    // The device reports busy in every status, and both commands must stop there.
    injectFault(QStringLiteral("busy*all"));
    const QString busyText = QStringLiteral("3:The device is busy. Please try again later.");
    m_worker->eeprom_erase();
    m_worker->flash(writePackage(makeImage(100, 2)));
    QCOMPARE(m_recorder->errorTexts(), (QStringList{busyText, busyText}));
    QCOMPARE(m_recorder->ends,
             (Ends{{zarada_worker::EraseEEPROM, false}, {zarada_worker::Flash, false}}));
    // Refusing means sending nothing that changes the device, neither an erase nor an address.
    QCOMPARE(writeRequests(), QList<QByteArray>());
}

void tst_UartWorker::eraseConfigurationStorage()
{
    QVERIFY(connectWorker());
    m_worker->eeprom_erase();
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::EraseEEPROM, true}}));
    QCOMPARE(m_recorder->infoTexts(zarada_worker::INotify),
             QStringList{QStringLiteral("Device config storage has been erased")});
    QCOMPARE(writeRequests(), QList<QByteArray>{hex("0810")});
    QCOMPARE(m_lab->bootloader(kAddress).storageErases(), 1);

    m_recorder->clear();
    // The second erase is refused by the device. The failure is then reported with an empty text,
    // so only "1:" remains.
    injectFault(QStringLiteral("eraseerror"));
    m_worker->eeprom_erase();
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::EraseEEPROM, false}}));
    QCOMPARE(m_recorder->errorTexts(), QStringList{QStringLiteral("1:")});
}

void tst_UartWorker::reboot_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("firmwareRuns");

    QTest::newRow("0") << 0 << hex("01") << false;
    QTest::newRow("4, the bootloader") << 4 << hex("0104") << false;
    QTest::newRow("5, the firmware") << 5 << hex("0105") << true;
    // Only the low byte of the kind is sent: 0x104 becomes 04. When that byte is 0, as in 0x100,
    // it is left out and the request is the single byte 01.
    QTest::newRow("only the low byte") << 0x104 << hex("0104") << false;
    QTest::newRow("low byte 0") << 0x100 << hex("01") << false;
}

void tst_UartWorker::reboot()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, request);
    QFETCH(bool, firmwareRuns);

    QVERIFY(connectWorker());
    m_worker->reboot(kind);
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Reboot, true}}));
    QCOMPARE(writeRequests(), QList<QByteArray>{request});
    QCOMPARE(m_lab->bootloader(kAddress).isRunningFirmware(), firmwareRuns);
    // The worker let go of the device.
    m_recorder->clear();
    // After a reboot the connection is gone, so a further command must fail as it does before any
    // setup.
    m_worker->getstatus();
    QCOMPARE(m_recorder->errorTexts(),
             QStringList{QStringLiteral("3:Cannot get status - no handle")});
}

void tst_UartWorker::commandsWithoutConnection()
{
    // The package is valid, so the flash below can fail only for want of a connection.
    const QString package = writePackage(makeImage(64, 9));
    m_worker->getstatus();
    m_worker->getinfo();
    m_worker->flash(package);
    m_worker->reboot(5);
    m_worker->eeprom_erase();
    // The first of these setups has no port name, the second names a port that does not exist.
    // Only the second leaves a link behind, so the final status request gets another message than
    // the first.
    m_worker->setup({});
    m_worker->setup({{QStringLiteral("port"), QStringLiteral("ttyUSB99")}});
    // The link stays, closed: the next request fails at its send.
    m_worker->getstatus();
    QCOMPARE(m_recorder->errorTexts(),
             (QStringList{QStringLiteral("3:Cannot get status - no handle"),
                          QStringLiteral("3:Cannot get device info - no handle"),
                          QStringLiteral("3:No active connection"),
                          QStringLiteral("3:Cannot reboot - not connected"),
                          QStringLiteral("3:Cannot erase - not connected"),
                          QStringLiteral("3:Serial port is not set - cannot connect"),
                          QStringLiteral("3:Cannot connect to ttyUSB99"),
                          QStringLiteral("3:Status request error")}));
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Status, false},
                                     {zarada_worker::Info, false},
                                     {zarada_worker::Flash, false},
                                     {zarada_worker::Reboot, false},
                                     {zarada_worker::EraseEEPROM, false},
                                     {zarada_worker::Setup, false},
                                     {zarada_worker::Setup, false},
                                     {zarada_worker::Status, false}}));
    // None of the eight commands may have put a frame on the bus.
    QVERIFY(m_lab->bus().hostFrames().isEmpty());
    // A port that is not there leaves the stored line as it was.
    QVERIFY(QSettings().allKeys().isEmpty());
}

// A port that another program holds is said to be held, naming the step;
// it is no bus where nothing answered.
void tst_UartWorker::portHeldByAnotherProgram()
{
    QSerialPort holder(m_lab->portName());
    // The port stays held until the end of the test, when the local object is destroyed and closes
    // it.
    QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    m_worker->setup(setupParams(115200, kAddress));
    QCOMPARE(m_recorder->errorTexts(),
             QStringList{QStringLiteral("3:Cannot connect to %1").arg(m_lab->portName())});
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Setup, false}}));
    QList<QStringList> failures;
    for (const auto &info : qAsConst(m_recorder->infos)) {
        // The account of a failure is a list of texts: the step first, then the reason.
        if (info.first == zarada_worker::IFailure)
            failures << info.second.toStringList();
    }
    QCOMPARE(failures.size(), 1);
    const QStringList failure = failures.constFirst();
    QCOMPARE(failure.value(0), QStringLiteral("opening %1").arg(m_lab->portName()));
    // Only the beginning is compared, as more text may follow the name. value() gives an empty
    // string for a missing entry, so a short list fails the check instead of the program.
    QVERIFY2(failure.value(1).startsWith(
                 QStringLiteral("The port %1 is locked by another program").arg(m_lab->portName())),
             qPrintable(failure.value(1)));
}

void tst_UartWorker::packageChangedDuringFlash_data()
{
    QTest::addColumn<FileChange>("change");
    QTest::newRow("truncated") << FileChange::Truncated;
    QTest::newRow("overwritten") << FileChange::Overwritten;
}

// The image is read once before the erase: what happens to the file while
// the device erases changes nothing of what is written.
void tst_UartWorker::packageChangedDuringFlash()
{
    QFETCH(FileChange, change);

    UartBootloaderTiming slowErase = UartBootloaderTiming::instant();
    // Keeps the erase running past the 250 ms after which the file is changed.
    slowErase.eraseMicrosPerKiB = 20000;
    m_lab->bootloader(kAddress).setTiming(slowErase);
    QVERIFY(connectWorker());
    const QByteArray image = makeImage(600, 31);
    const QString package = writePackage(image);
    bool changed = false;
    // The lambda captures locals by reference. That holds because flash() runs in this same
    // function and handles events while it waits.
    QTimer::singleShot(250, m_worker.get(), [&] {
        changed = UpdaterFixtures::changePackage(package, change, image.size());
    });
    m_worker->flash(package);
    // Without this check the test would also pass if the timer had never fired or the file had
    // stayed as it was.
    QVERIFY(changed);
    QVERIFY2(m_recorder->errors.isEmpty(), qPrintable(m_recorder->errorTexts().join('\n')));
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Flash, true}}));
    QCOMPARE(m_lab->bootloader(kAddress).flashContents().left(image.size()), image);
    QVERIFY(m_lab->bootloader(kAddress).firmwareValid());
}

// A stop asked while the package is checked, before the erase, leaves the
// old firmware as it was.
void tst_UartWorker::stopDuringTheChecksPreventsTheErase()
{
    QVERIFY(connectWorker());
    UartBootloaderTiming slowReplies = UartBootloaderTiming::instant();
    // At 30 ms a reply, the exchanges before the erase last long enough for a stop after 40 ms to
    // fall among them. Set after connecting, so that setup is not slowed.
    slowReplies.turnaroundMicros = 30000;
    m_lab->bootloader(kAddress).setTiming(slowReplies);
    const QString package = writePackage(makeImage(600, 32));
    // From another thread, as the window or a signal handler asks it.
    QThread *stopper = QThread::create([this] {
        QThread::msleep(40);
        m_worker->abort();
    });
    stopper->start();
    m_worker->flash(package);
    // The thread still uses the worker, and a QThread must have finished before it is deleted.
    stopper->wait();
    delete stopper;
    QCOMPARE(
        m_recorder->errorTexts(),
        QStringList{QStringLiteral("3:stopped before the erase; the old firmware is untouched")});
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Flash, false}}));
    // The stop came before any request that changes the device, which is why the old firmware is
    // still valid below.
    QCOMPARE(writeRequests(), QList<QByteArray>());
    QVERIFY(m_lab->bootloader(kAddress).firmwareValid());
}

void tst_UartWorker::stuckBootloaderWaitsEnd_data()
{
    // The messages say 1 s although the limit is 300 ms: the time is shown in whole seconds, and
    // never as 0.
    QTest::addColumn<bool>("stuckErase");
    QTest::addColumn<QString>("expected");
    QTest::newRow("erase") << true
                           << QStringLiteral(
                                  "3:erasing: the device still reports erasing after 1 s; its "
                                  "old firmware may be gone and it stays in its bootloader: "
                                  "unplug it, plug it in again and flash again");
    QTest::newRow("block") << false
                           << QStringLiteral(
                                  "3:writing: the block at byte 248 was still being programmed "
                                  "after 1 s; the image is incomplete and the device stays in its "
                                  "bootloader, flash it again");
}

// A bootloader that keeps its busy bit ends the flash with the step named,
// after the limit.
void tst_UartWorker::stuckBootloaderWaitsEnd()
{
    QFETCH(bool, stuckErase);
    QFETCH(QString, expected);

    UartBootloaderTiming stuck = UartBootloaderTiming::instant();
    // 100000000 microseconds are 100 s per KiB, or per block in the other case, far beyond the
    // limits set below.
    if (stuckErase)
        stuck.eraseMicrosPerKiB = 100000000;
    else
        stuck.blockProgramMicros = 100000000;
    m_lab->bootloader(kAddress).setTiming(stuck);
    QVERIFY(connectWorker());
    zarada_worker::WaitLimits limits;
    limits.eraseMinimumMs = 300;
    // With nothing added per KiB the erase limit is the minimum alone, 300 ms whatever the size.
    limits.eraseMsPerKiB = 0;
    limits.blockMs = 300;
    m_worker->setWaitLimits(limits);

    m_worker->flash(writePackage(makeImage(600, 33)));
    QCOMPARE(m_recorder->errorTexts().join('\n'), expected);
    QCOMPARE(m_recorder->ends, (Ends{{zarada_worker::Flash, false}}));
    // A stuck erase and a stuck body block both end before the block at 0 is written, so no valid
    // start can exist.
    QVERIFY(!m_lab->bootloader(kAddress).firmwareValid());
}

QTEST_GUILESS_MAIN(tst_UartWorker)
#include "tst_uartworker.moc"
