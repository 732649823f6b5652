// The updater window on an RS-485 bus of the device lab, as "--rs485-port"
// sets it up: what it says when the port or the address is wrong, and which
// device it takes when a scan finds several.
#include "modalwatcher.h"
#include "quitprobe.h"
#include "rs485buslab.h"
#include "shortupdatetiming.h"
#include "updaterfixtures.h"
#include "vorlan2resources.h"
#include "zarada.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QSerialPort>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

namespace {
// The watcher records a box as title, a bar and text, so the expected strings below begin with
// this title and "|".
const QString kTitle = QStringLiteral("Firmware Update");
// Ten attempts, each with its reply wait: a scan of the bus waits for its
// address slots, 5 ms each at this rate.
constexpr int kSearchMs = 30000;
// The bus, the stored setting and the window all get this rate. The expected texts spell out
// 921600, so a change here must be made there too.
constexpr int kBaud = 921600;
} // namespace

// Each test puts simulated devices on a bus, opens the window through openWindow() and then lets
// the event loop run. The outcome is read from the watcher's list of shown windows, from the
// worker's results and from the lab's bootloaders.
class TestUpdaterWindowRs485 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initVorlan2Resources(); }
    void init()
    {
        QSettings().clear();
        QSettings().setValue(QStringLiteral("RS485/Baud"), kBaud);
    }
    // The spy and the window go before the lab, so the window never outlives its bus. The last
    // call takes a quit request left over by the test; otherwise the next wait for one could end
    // at once.
    void cleanup()
    {
        results.reset();
        window.reset();
        watcher.reset();
        lab.reset();
        takeQuitRequest();
    }

    void searchFailureSaysWhy_data();
    void searchFailureSaysWhy();
    void scanFindsSeveralDevices();

private:
    bool openWindow(const QString &port, int address);

    std::unique_ptr<Rs485BusLab> lab;
    std::unique_ptr<ZARAda> window;
    std::unique_ptr<ModalWatcher> watcher;
    // The worker's results ({command, success}), from the search on.
    std::unique_ptr<QSignalSpy> results;
};

// The watcher exists before the search starts, so it also sees the first box. An address of -1
// asks for a scan. False means that the search did not start or the window never appeared; in the
// first case results stays null, so callers must stop there.
bool TestUpdaterWindowRs485::openWindow(const QString &port, int address)
{
    watcher = std::make_unique<ModalWatcher>();
    window = std::make_unique<ZARAda>(nullptr, Qt::Window);
    window->setTransport(QStringLiteral("rs485"));
    window->setMedium(port);
    window->setBaudrate(kBaud);
    window->setAddress(address);
    window->timing = shortUpdateTiming();
    if (!window->startSearch())
        return false;
    results =
        std::make_unique<QSignalSpy>(window->findChild<zarada_runner *>(), &zarada_runner::result);
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

// The first string of "said" must open the box, right after the title; the others may stand
// anywhere in it.
void TestUpdaterWindowRs485::searchFailureSaysWhy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("address");
    QTest::addColumn<QStringList>("said"); // in the one box; %1: the lab's port
    QTest::newRow("no such port")
        << "missing" << 5
        << QStringList{QStringLiteral("There is no serial port ttyNOSUCH9. Ports present: "),
                       QStringLiteral("%1")};
    QTest::newRow("held by another program")
        << "locked" << 5
        << QStringList{QStringLiteral("The serial port %1 cannot be opened: "),
                       QStringLiteral("locked by another program"),
                       QStringLiteral("Close that program")};
    QTest::newRow("nothing at that address")
        << "address" << 7
        << QStringList{QStringLiteral("No device answered at address 7 on %1 (921600 baud).\n"
                                      "Check the address and the speed, or use \"Scan All\"")};
    QTest::newRow("nothing on the bus")
        << "empty" << -1
        << QStringList{QStringLiteral("No device answered on %1 (921600 baud).\n")};
}

// One box with the reason, after the whole search: not one per attempt.
void TestUpdaterWindowRs485::searchFailureSaysWhy()
{
    QFETCH(QString, cause);
    QFETCH(int, address);
    QFETCH(QStringList, said);
    // Only the "empty" row has no device. In the "address" row the device sits at 5 while the
    // window asks for 7, so the bus works but nobody answers.
    lab = std::make_unique<Rs485BusLab>(cause == QLatin1String("empty") ? QList<quint8>{}
                                                                        : QList<quint8>{5});
    QVERIFY2(lab->isValid(), qPrintable(lab->errorString()));
    lab->bus().setBaud(kBaud);
    const QString port = lab->portName();
    // Opened only in the "locked" row. It lives until the test returns, so the port stays taken
    // through the whole search.
    QSerialPort other(port);
    if (cause == QLatin1String("locked"))
        QVERIFY(other.open(QIODevice::ReadWrite));
    QVERIFY(openWindow(cause == QLatin1String("missing") ? QStringLiteral("ttyNOSUCH9") : port,
                       address));

    QVERIFY(QTest::qWaitFor(takeQuitRequest, kSearchMs));
    const QStringList shown = watcher->shown();
    // The search window and one box. Checking the size first also keeps at(1) within the list.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.constFirst(), QStringLiteral("Firmware Updater")); // the search
    const QString box = shown.at(1);
    // Strings without %1, such as the one naming ttyNOSUCH9, come back from arg() unchanged.
    QVERIFY2(box.startsWith(kTitle + QLatin1Char('|') + said.constFirst().arg(port)),
             qPrintable(box));
    for (const QString &part : said)
        QVERIFY2(box.contains(part.arg(port)), qPrintable(box));
    QVERIFY2(!box.contains(QLatin1String("Cannot connect")), qPrintable(box));
    QCOMPARE(window->nextMode, RM_Exit);
}

// The scan takes the first device; the user is told which, and of the others.
void TestUpdaterWindowRs485::scanFindsSeveralDevices()
{
    // The higher address is listed first, so finding 0x3 in use shows that the order on the bus
    // decides, not the order of this list.
    lab = std::make_unique<Rs485BusLab>(QList<quint8>{9, 3});
    QVERIFY2(lab->isValid(), qPrintable(lab->errorString()));
    lab->bus().setBaud(kBaud);
    QTemporaryDir dir;
    const QString package = UpdaterFixtures::writePackage(
        dir.filePath(QStringLiteral("fw.dfu")), UpdaterFixtures::makeImage(512, 3),
        lab->bootloader(3).boardId(), QStringLiteral("fw 3.3Z"));
    QVERIFY(openWindow(lab->portName(), -1));
    auto *info = window->findChild<QLabel *>(QStringLiteral("infoLabel"));
    // Connected means Status and Info have both been answered.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return results->contains({int(zarada_worker::Info), true}) &&
                   !QApplication::activeModalWidget();
        },
        kSearchMs));
    QVERIFY(window->findChild<QWidget *>(QStringLiteral("controlWidget"))->isEnabled());
    QVERIFY2(info->text().startsWith(QLatin1String("0x3:")), qPrintable(info->text()));

    // The answer is queued before the question exists, and the drop is a queued call. A direct
    // call could sit in the modal box and never come back to this test.
    watcher->queueButton(QMessageBox::No);
    QMetaObject::invokeMethod(window.get(), "on_dfuDropArea_changed", Qt::QueuedConnection,
                              Q_ARG(QString, package));
    QVERIFY(watcher->waitShown(2, 10000));
    const QString question = watcher->shown().at(1);
    QVERIFY2(question.startsWith(kTitle + QStringLiteral("|Update firmware to fw 3.3Z?")),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("Device: address 0x3 on %1").arg(lab->portName())),
             qPrintable(question));
    const QString log = window->findChild<QTextBrowser *>(QStringLiteral("dfuLog"))->toPlainText();
    QVERIFY2(log.startsWith(QStringLiteral(
                 "2 devices answered on the bus: 0x3, 0x9. The first, 0x3, is used.")),
             qPrintable(log));
    // The answer was No, so the device must be untouched.
    QVERIFY(lab->bootloader(3).flashWrites().isEmpty());
}

QTEST_MAIN(TestUpdaterWindowRs485)
#include "tst_updaterwindowrs485.moc"
