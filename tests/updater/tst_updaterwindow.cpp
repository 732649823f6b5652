// The updater window as a user meets it, over the simulated bootloader of the
// device lab: the real runner, worker thread, hidapi and libusb code below it.
#include "bootloaderfault.h"
#include "bootloadertiming.h"
#include "devicelab.h"
#include "deviceids.h"
#include "fileaccessasuser.h"
#include "firmwarepackagecodec.h"
#include "modalwatcher.h"
#include "quitprobe.h"
#include "shortupdatetiming.h"
#include "updatehistory.h"
#include "updaterfixtures.h"
#include "vorlan2resources.h"
#include "workerrecorder.h"
#include "zarada.h"
#include "zarada_runner.h"
#include "zarada_worker.h"

#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {
using UpdaterFixtures::makeImage;
const QStringList kProducts = UpdaterFixtures::bootloaderProducts();
const QString kTitle = QStringLiteral("Firmware Update");
// The watcher notes a message box as its title, a bar and its text. Dialogs such as the search or
// the file dialog are noted by their title alone.
const QString kNoDevice = kTitle + QStringLiteral("|No DFU capable USB device available");
const QString kDropPrompt = QStringLiteral("Drop firmware file<br>here");
// The search tries ten times, each try a moment of its own.
constexpr int kSearchMs = 15000;
// An upper bound: the waits return as soon as their condition holds, so a generous value costs
// time just when a test fails.
constexpr int kFlashMs = 20000;

// The answer that presses the dialog's button with this text.
ModalWatcher::Answer pressButton(const QString &text)
{
    // The text is captured by value because the answer runs later, when the dialog comes up. It
    // must match the button's text exactly, mnemonic included, as in "&Yes". If no button matches,
    // nothing is pressed.
    return [text](QWidget *w) {
        for (QAbstractButton *button : w->findChildren<QAbstractButton *>()) {
            if (button->text() == text) {
                // The click may close the dialog, so the list of its buttons is not touched again
                // afterwards.
                button->click();
                return;
            }
        }
    };
}

// Recorded progress mixes percentages with -1, which stands for one erase step. {-1, -1, 0, 28}
// becomes {0, 28}.
QList<int> withoutSteps(const QList<int> &progress)
{
    QList<int> values;
    for (int value : progress) {
        if (value != -1)
            values.append(value);
    }
    return values;
}
} // namespace

// Each test drives a real window against the simulated bootloader. The watcher answers modal
// dialogs from a queue, one answer per dialog in order of appearance, and keeps what they said;
// the recorder keeps the worker's ended commands and its progress. Because a modal question blocks
// the code that opens it, answers are queued before the click, drop or close that leads to it.
// Most tests start with openConnected, which clears both records, so what they compare afterwards
// is what they caused themselves.
class TestUpdaterWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Released here, while the application object still exists.
    void cleanupTestCase() { lab.reset(); }

    void productTiming();
    void searchFindsTheBootloader_data();
    void searchFindsTheBootloader();
    void searchGivesUp_data();
    void searchGivesUp();
    void searchEndsAfterTheDeviceWasSeen_data();
    void searchEndsAfterTheDeviceWasSeen();
    void bootloaderNotAccessible();
    void description_data();
    void description();
    void dropAndConfirm_data();
    void dropAndConfirm();
    void flashShowsItsProgress_data();
    void flashShowsItsProgress();
    void failedFlashEndsInOneMessage_data();
    void failedFlashEndsInOneMessage();
    void refusedPackageReturnsToTheDropPage_data();
    void refusedPackageReturnsToTheDropPage();
    void eraseConfigurationStorage_data();
    void eraseConfigurationStorage();
    void rebootEndsTheRun_data();
    void rebootEndsTheRun();
    void leavingWithTheBootloaderConnected_data();
    void leavingWithTheBootloaderConnected();
    void findableAndAccessible();
    void dialogsOpenOverTheWindow();
    void closingWhileFlashingAsksFirst_data();
    void closingWhileFlashingAsksFirst();
    void historyView();

private:
    // Widgets are found by object name and type, so those names are part of what the tests rely
    // on. A name that does not match gives a null pointer, which the callers use unchecked.
    template <typename T> T *ui(const char *name) const
    {
        return window->findChild<T *>(QString::fromLatin1(name));
    }
    // beforeShown runs once the search has begun, before any of its
    // attempts can end.
    bool openWindow(const std::function<void()> &beforeShown = {});
    bool openConnected();
    // The runner is a child of the window and goes with it; a pointer to it must not be kept past
    // window.reset().
    zarada_runner *runner() const { return window->findChild<zarada_runner *>(); }
    QString writePackage(const QString &name, const QByteArray &image, quint32 board,
                         const QString &text);
    QString validPackage(int size = 4096, const QString &text = QStringLiteral("fw 3.3Z"));
    // The sample packages of the demo, made for the lab's board.
    static QString sample(const QString &name)
    {
        return QStringLiteral(VORLAN2_SAMPLES_DIR "/") + name;
    }
    // Onto the drop area, or the given widget.
    void drop(const QString &path, QWidget *target = nullptr);
    QString log() const { return ui<QTextBrowser>("dfuLog")->toPlainText(); }
    // Taking a quit request also clears it, so two waits in a row need two requests.
    bool waitForQuit(int timeoutMs) { return QTest::qWaitFor(takeQuitRequest, timeoutMs); }
    bool waitForEnd(int cmd, int timeoutMs = kFlashMs);
    bool onDropPage() const;

    // Made once in initTestCase and shared by all tests; init puts its bootloader back into a
    // known state. Whatever else a test changes in the lab, it has to restore itself.
    std::unique_ptr<DeviceLab> lab;
    std::unique_ptr<ZARAda> window;
    std::unique_ptr<ModalWatcher> watcher;
    // Listens to the runner of the current window, so it is made after the window and dropped
    // before it.
    std::unique_ptr<WorkerRecorder> recorder;
    // Takes the packages a test writes, and is replaced with an empty folder for each test.
    std::unique_ptr<QTemporaryDir> dir;
};

// libusb keeps one view of the bus per process, made with the first lab: the
// whole binary shares one lab, and every test starts with a fresh bootloader.
void TestUpdaterWindow::initTestCase()
{
    initVorlan2Resources();
    // Numbers as an English desktop shows them, whatever the build machine's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    lab = std::make_unique<DeviceLab>(DeviceLab::Bootloader);
    QVERIFY2(lab->isValid(), qPrintable(lab->errorString()));
}

void TestUpdaterWindow::init()
{
    // Settings outlive a window, so whatever one test's window stored would otherwise reach the
    // next test.
    QSettings().clear();
    dir = std::make_unique<QTemporaryDir>();
    // The order matters: the bootloader is reset while it is off the bus, then gets its instant
    // timing, then is plugged in. The timing comes after the reset because some tests slow the
    // erase down, and the next test must not inherit that.
    lab->unplugBootloader();
    lab->bootloader().reset();
    lab->bootloader().setTiming(BootloaderTiming::instant());
    QVERIFY2(lab->plugBootloader(), qPrintable(lab->errorString()));
    watcher = std::make_unique<ModalWatcher>();
}

void TestUpdaterWindow::cleanup()
{
    // Taken down from the outside in: the recorder listens to a runner the window owns, so it goes
    // first. The watcher goes after the window, whose dialogs it watches.
    recorder.reset();
    window.reset();
    watcher.reset();
    // Drops a quit request the test left behind, which the next test would otherwise take for its
    // own.
    takeQuitRequest();
}

// As the updater run sets the window up.
bool TestUpdaterWindow::openWindow(const std::function<void()> &beforeShown)
{
    // Transport, products and timing are set before startSearch, which works with them. The short
    // timing replaces the one productTiming checks.
    window = std::make_unique<ZARAda>(nullptr, Qt::Window);
    window->setTransport(QStringLiteral("usb"));
    window->products = kProducts;
    window->timing = shortUpdateTiming();
    if (!window->startSearch())
        return false;
    // The recorder is connected after the search has begun but before the event loop runs again,
    // so the first attempt's result is not missed. It also comes before beforeShown, so that
    // handlers connected there find the result that woke them already in recorder->ends.
    recorder = std::make_unique<WorkerRecorder>(runner());
    if (beforeShown)
        beforeShown();
    window->show();
    // Waiting for the window runs the event loop, so attempts of the search may end inside this
    // call. Whatever must react to the first one belongs in beforeShown, not after openWindow.
    return QTest::qWaitForWindowExposed(window.get());
}

// Opens the window and waits until the device is connected and its search dialog is gone. Returns
// false if the window did not open, the time ran out or the tools stayed disabled.
bool TestUpdaterWindow::openConnected()
{
    if (!openWindow())
        return false;
    // Connected means Status and Info have both been answered.
    const bool connected = QTest::qWaitFor(
        [&] {
            // Info is the last command of connecting. The check for a modal widget waits for the
            // search dialog to close as well, so that it cannot take an answer meant for a test's
            // own dialog.
            return recorder->ends.contains({zarada_worker::Info, true}) &&
                   !QApplication::activeModalWidget();
        },
        kSearchMs);
    // The commands and the dialog of the search are forgotten here. Tests can then compare the
    // whole of recorder->ends and watcher->shown() with what they did.
    recorder->clear();
    watcher->clearShown();
    return connected && ui<QWidget>("controlWidget")->isEnabled();
}

QString TestUpdaterWindow::writePackage(const QString &name, const QByteArray &image, quint32 board,
                                        const QString &text)
{
    return UpdaterFixtures::writePackage(dir->filePath(name), image, board, text);
}

// The board number is taken from the lab's bootloader, so the package passes the board check. The
// file name is fixed: a second call in the same test overwrites the first package.
QString TestUpdaterWindow::validPackage(int size, const QString &text)
{
    return writePackage(QStringLiteral("valid.dfu"), makeImage(size, quint32(size)),
                        lab->bootloader().boardId(), text);
}

// A file manager's drag of one local file, entering the area and dropped there.
void TestUpdaterWindow::drop(const QString &path, QWidget *target)
{
    // Lives on the stack although the events keep a pointer to it. That holds because sendEvent
    // delivers at once and both events are done before the function returns.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QWidget *area = target ? target : ui<QLabel>("dfuDropArea");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &enter);
    // When this returns, the handler has run, so a caller can check its direct effects right away,
    // such as the switch to the log page. The package check itself runs in the worker and is
    // waited for with waitForEnd.
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &event);
}

// Waits for an end of this command, successful or not; callers compare the outcome themselves. An
// end recorded earlier counts too, so the recorder must be cleared before waiting for the same
// command a second time.
bool TestUpdaterWindow::waitForEnd(int cmd, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            for (const auto &end : qAsConst(recorder->ends)) {
                if (end.first == cmd)
                    return true;
            }
            return false;
        },
        timeoutMs);
}

// Back at the start means three things together: page 0 is shown (page 1 holds the log), the area
// shows its usual prompt again, and the tools can be used.
bool TestUpdaterWindow::onDropPage() const
{
    return ui<QStackedWidget>("stackedWidget")->currentIndex() == 0 &&
           ui<QLabel>("dfuDropArea")->text() == kDropPrompt &&
           ui<QWidget>("controlWidget")->isEnabled();
}

// The tests here shorten the updater's waits; the updater runs on these.
void TestUpdaterWindow::productTiming()
{
    // The timing is copied out of a window that lives for this statement alone. It is one
    // openWindow has not touched, so it carries the default values.
    const UpdateTiming timing = ZARAda().timing;
    QCOMPARE(timing.searchAttempts, 10);
    QCOMPARE(timing.searchIntervalMs, 500);
    QCOMPARE(timing.rebootSettleMs, 2000);
    QCOMPARE(timing.workerLimits.eraseMinimumMs, 30000);
    QCOMPARE(timing.workerLimits.eraseMsPerKiB, 100);
    QCOMPARE(timing.workerLimits.blockMs, 5000);
    const zarada_worker::Pauses &pauses = timing.workerPauses;
    QCOMPARE(pauses.erasePollMs, 100);
    QCOMPARE(pauses.addressPollMs, 50);
    QCOMPARE(pauses.programPollMs, 50);
    QCOMPARE(pauses.eraseSettleMs, 500);
    QCOMPARE(pauses.restartSettleMs, 500);
    QCOMPARE(pauses.exchangePauseMs, 100);
    QCOMPARE(pauses.scanSlots, 256);
}

void TestUpdaterWindow::searchFindsTheBootloader_data()
{
    // The number of attempts that fail before the device is plugged in.
    QTest::addColumn<int>("absentFor");
    QTest::newRow("at once") << 0;
    QTest::newRow("on the third attempt") << 2;
}

void TestUpdaterWindow::searchFindsTheBootloader()
{
    QFETCH(int, absentFor);
    if (absentFor > 0)
        lab->unplugBootloader();
    // Plugged in as the last failed attempt ends, before the next can begin.
    int shownAtPlug = -1;
    bool plugged = false;
    QVERIFY(openWindow([&] {
        connect(runner(), &zarada_runner::result, window.get(), [&] {
            // With absentFor 2 this passes at the second result and plugs the device in for the
            // third attempt. With 0 it does not match, since the list already holds one entry when
            // the first result arrives. The flag keeps the device from being plugged in twice.
            if (recorder->ends.size() != absentFor || plugged)
                return;
            // The dialog counts finished attempts, so it must stand at 2 when the second one has
            // failed. It is read here because the dialog is gone once the device is found.
            shownAtPlug = window->findChild<QProgressDialog *>()->value();
            plugged = lab->plugBootloader();
        });
    }));
    QVERIFY(!ui<QWidget>("controlWidget")->isEnabled());
    QVERIFY(!ui<QWidget>("stackedWidget")->isEnabled());
    auto *dialog = window->findChild<QProgressDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->labelText(), QStringLiteral("Search DFU Devices"));
    QCOMPARE(dialog->maximum(), 10);
    if (absentFor > 0) {
        QVERIFY(QTest::qWaitFor([&] { return recorder->ends.size() >= absentFor; }, kSearchMs));
        QVERIFY(plugged);
        QCOMPARE(shownAtPlug, absentFor);
    }

    QVERIFY(QTest::qWaitFor([&] { return ui<QWidget>("controlWidget")->isEnabled(); }, kSearchMs));
    // For two failed attempts the whole sequence is Setup failed, Setup failed, Setup done, Status
    // done, Info done. Comparing complete lists also catches a command that runs twice.
    QList<QPair<int, bool>> expected;
    for (int i = 0; i < absentFor; ++i)
        expected.append({zarada_worker::Setup, false});
    expected += {{zarada_worker::Setup, true}, {zarada_worker::Status, true}};
    // The tools may be enabled before Info has ended, so its end is waited for separately before
    // the list is compared.
    QVERIFY(waitForEnd(zarada_worker::Info));
    expected.append({zarada_worker::Info, true});
    QCOMPARE(recorder->ends, expected);
    QVERIFY(ui<QWidget>("stackedWidget")->isEnabled());
    QTRY_VERIFY(!window->findChild<QProgressDialog *>());
    QCOMPARE(ui<QLabel>("infoLabel")->text(),
             QStringLiteral("%1:%2:%3")
                 .arg(QLatin1String(DeviceIds::kVendorIdHex),
                      QLatin1String(DeviceIds::kBootloaderProductIdHex),
                      lab->bootloader().serialNumber()));
    // Only the search dialog came up: no box.
    QCOMPARE(watcher->shown(), QStringList{QStringLiteral("Firmware Updater")});
    QVERIFY(!takeQuitRequest());
    // RM_Exit is what nextMode holds as long as no reboot has been asked for.
    QCOMPARE(window->nextMode, RM_Exit);
}

void TestUpdaterWindow::searchGivesUp_data()
{
    QTest::addColumn<int>("cancelAfter"); // failed attempts; -1: never cancelled
    QTest::addColumn<int>("attempts");
    QTest::newRow("after the tenth attempt") << -1 << 10;
    QTest::newRow("cancelled before the first attempt") << 0 << 0;
    QTest::newRow("cancelled after the first attempt") << 1 << 1;
}

void TestUpdaterWindow::searchGivesUp()
{
    QFETCH(int, cancelAfter);
    QFETCH(int, attempts);
    lab->unplugBootloader();
    // The dialog is cancelled as it comes up, before an attempt has ended. Later cancels hang on
    // the runner's results instead, connected below.
    if (cancelAfter == 0) {
        watcher->queue([](QWidget *w) {
            if (auto *dialog = qobject_cast<QProgressDialog *>(w))
                dialog->cancel();
        });
    }
    QVERIFY(openWindow([&] {
        // Nothing to connect for -1, which runs through all attempts, or for 0, which the queued
        // answer has dealt with.
        if (cancelAfter <= 0)
            return;
        connect(runner(), &zarada_runner::result, window.get(), [&] {
            if (recorder->ends.size() == cancelAfter)
                window->findChild<QProgressDialog *>()->cancel();
        });
    }));

    QVERIFY(waitForQuit(kSearchMs));
    // Counted after the quit request, when the search is over: a cancel must not be followed by
    // one more attempt.
    QCOMPARE(recorder->ends.size(), attempts);
    for (const auto &end : qAsConst(recorder->ends))
        QCOMPARE(end, qMakePair(int(zarada_worker::Setup), false));
    QCOMPARE(watcher->shown(), (QStringList{QStringLiteral("Firmware Updater"), kNoDevice}));
    QCOMPARE(window->nextMode, RM_Exit);
}

void TestUpdaterWindow::searchEndsAfterTheDeviceWasSeen_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("said"); // the start of the one question
    const QString sent = QStringLiteral("The fan was sent to its bootloader and has not been "
                                        "found there.");
    // Found, then gone before its status is read.
    QTest::newRow("unplugged during the search, leave")
        << "unplugged"
        << "Leave in bootloader"
        << QStringLiteral("No DFU capable USB device available\nCommunication error: Status "
                          "request error\n\nThe device was found in its bootloader, but the "
                          "updater is not connected to it now.");
    QTest::newRow("sent by the configurator, cancelled, leave")
        << "cancel"
        << "Leave in bootloader" << QStringLiteral("The search was cancelled.\n\n") + sent;
    QTest::newRow("sent by the configurator, cancelled, search again")
        << "cancel"
        << "Search again" << QStringLiteral("The search was cancelled.\n\n") + sent;
    QTest::newRow("sent by the configurator, not found, search again")
        << "tenth"
        << "Search again" << QStringLiteral("No DFU capable USB device available\n\n") + sent;
}

// The device may be waiting in its bootloader: the end of the search asks
// before the run ends, and can search again.
void TestUpdaterWindow::searchEndsAfterTheDeviceWasSeen()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(QString, said);
    // The question has two causes. In the "unplugged" row the search itself saw the device; in the
    // others sentToBootloader says that it should be there, although the search finds nothing. The
    // "tenth" row needs no handler below, as its search simply runs out.
    const bool unplugged = how == QLatin1String("unplugged");
    if (!unplugged)
        lab->unplugBootloader();
    // The search dialog is the first to appear and uses up the first answer. Without this empty
    // one, the button press meant for the question would be spent on it.
    watcher->queue([](QWidget *) {}); // the search
    watcher->queue(pressButton(answer));
    // Set up by hand rather than through openWindow, because sentToBootloader has to be set before
    // startSearch.
    window = std::make_unique<ZARAda>(nullptr, Qt::Window);
    window->setTransport(QStringLiteral("usb"));
    window->products = kProducts;
    window->sentToBootloader = !unplugged;
    window->timing = shortUpdateTiming();
    QVERIFY(window->startSearch());
    recorder = std::make_unique<WorkerRecorder>(runner());
    window->show();
    bool gone = false;
    if (unplugged) {
        connect(runner(), &zarada_runner::info, window.get(), [&](int type) {
            // The serial number is reported once the device has been found. Unplugging it at that
            // moment lets the search succeed and the status request after it fail.
            if (type == zarada_worker::ISerial && !gone) {
                gone = true;
                lab->unplugBootloader();
            }
        });
    } else if (how == QLatin1String("cancel")) {
        connect(runner(), &zarada_runner::result, window.get(), [&] {
            // Cancels the first search only. The recorder is not cleared in between, so the first
            // result of a second search makes the count 2 or more and does not match.
            if (recorder->ends.size() == 1)
                window->findChild<QProgressDialog *>()->cancel();
        });
    }
    QVERIFY(watcher->waitShown(2, kSearchMs));
    QCOMPARE(watcher->shown().size(), 2);
    const QString question = watcher->shown().at(1);
    // The beginning gives the reason and the state of the device, the middle names the ways back
    // to it, and the end is the question. The parts are checked separately, so the words between
    // them may change.
    QVERIFY2(question.startsWith(kTitle + QLatin1Char('|') + said), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("--dfu")) &&
                 question.contains(QStringLiteral("vorlan2-cli flash")),
             qPrintable(question));
    QVERIFY(question.endsWith(QStringLiteral("Search for it again?")));

    if (answer == QLatin1String("Leave in bootloader")) {
        QVERIFY(waitForQuit(5000));
        QCOMPARE(window->nextMode, RM_Exit);
        return;
    }
    // A new search, with a dialog of its own, finds it once it is there.
    QVERIFY(watcher->waitShown(3));
    QCOMPARE(watcher->shown().at(2), QStringLiteral("Firmware Updater"));
    // Plugged in once the second search's dialog is up, so it is the new search that finds the
    // device, not a late attempt of the old one.
    QVERIFY(lab->plugBootloader());
    QVERIFY(QTest::qWaitFor([&] { return ui<QWidget>("controlWidget")->isEnabled(); }, kSearchMs));
    QVERIFY(!ui<QLabel>("infoLabel")->text().isEmpty());
    QVERIFY(!takeQuitRequest());
    QCOMPARE(window->nextMode, RM_Exit);
}

void TestUpdaterWindow::bootloaderNotAccessible()
{
    // QDir::System is needed for the listing to include device nodes, which are not regular files.
    const QStringList nodes = QDir(lab->rootDir() + QStringLiteral("/dev"))
                                  .entryList({QStringLiteral("hidraw*")}, QDir::System);
    QCOMPARE(nodes.size(), 1);
    // The path as the updater sees it, which is the one its message names. The file behind it lies
    // below the lab's root folder and is resolved next, so that its mode can be changed.
    const QString node = QStringLiteral("/dev/") + nodes.constFirst();
    // The node as a system without the maker's udev rule leaves it: root's
    // alone. The test drops its own privilege to override that.
    const QByteArray target =
        QFile::encodeName(QFileInfo(lab->rootDir() + node).canonicalFilePath());
    // Keeps the mode so it can be put back after the run: the lab, and this node with it, serves
    // the tests that follow.
    struct stat before = {};
    QVERIFY(::stat(target.constData(), &before) == 0);
    QVERIFY(::chmod(target.constData(), 0) == 0);
    FileAccessAsUser asUser;
    QVERIFY(asUser.isValid());

    QString details;
    watcher->queue([](QWidget *) {}); // the search dialog
    // The details are read while the box is open, because it is gone by the time the test could
    // look. The OK press lets the updater go on to its quit request.
    watcher->queue([&](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            details = box->detailedText();
            box->button(QMessageBox::Ok)->click();
        }
    });
    QVERIFY(openWindow());
    QVERIFY(waitForQuit(kSearchMs));
    ::chmod(target.constData(), before.st_mode & 07777);

    // A device that cannot be opened does not cut the search short: all ten attempts are made
    // before the box appears.
    QCOMPARE(recorder->ends.size(), 10);
    QCOMPARE(watcher->shown().size(), 2);
    const QString text = watcher->shown().at(1);
    QVERIFY2(text.startsWith(kTitle +
                             QStringLiteral("|A DFU device is connected, but this user "
                                            "is not allowed to open it (") +
                             node + QStringLiteral(").")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("/etc/udev/rules.d/70-tessel-hid.rules")));
    QVERIFY(text.contains(
        QStringLiteral("sudo udevadm control --reload-rules && sudo udevadm trigger")));
    QVERIFY(text.contains(QStringLiteral("--dfu")));
    // The box's details must match the bundled rules file word for word, so that a user can copy
    // them.
    QFile rules(QStringLiteral(":/unix/99-tessel-hid.rules"));
    QVERIFY(rules.open(QIODevice::ReadOnly));
    QCOMPARE(details, QString::fromUtf8(rules.readAll()));
    QCOMPARE(window->nextMode, RM_Exit);
}

void TestUpdaterWindow::description_data()
{
    QTest::addColumn<QByteArray>("description");
    // Held as an int, so the enum need not be registered as a metatype; description() converts it
    // back.
    QTest::addColumn<int>("hint");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("eepromTool");
    using Hint = BootloaderModel::StorageHint;
    QTest::newRow("S: erasable storage")
        << QByteArray("Vorlan2 bootloader 1.4") << int(Hint::Erasable)
        << QStringLiteral("Vorlan2 bootloader 1.4") << true;
    QTest::newRow("E: protected storage")
        << QByteArray("Vorlan2 bootloader 1.4") << int(Hint::Protected)
        << QStringLiteral("Vorlan2 bootloader 1.4") << false;
    QTest::newRow("no suffix") << QByteArray("Vorlan2 bootloader 1.4") << int(Hint::None)
                               << QStringLiteral("Vorlan2 bootloader 1.4") << false;
    QTest::newRow("markup is shown as text")
        << QByteArray("<b>boot</b> & <i>1.4") << int(Hint::Erasable)
        << QStringLiteral("<b>boot</b> & <i>1.4") << true;
}

void TestUpdaterWindow::description()
{
    QFETCH(QByteArray, description);
    QFETCH(int, hint);
    QFETCH(QString, shown);
    QFETCH(bool, eepromTool);
    // The bootloader is changed while it is off the bus and plugged in again, so that the window
    // meets the new description and hint when it connects.
    lab->unplugBootloader();
    lab->bootloader().setDescription(description);
    lab->bootloader().setStorageHint(BootloaderModel::StorageHint(hint));
    QVERIFY(lab->plugBootloader());
    QVERIFY(openConnected());
    auto *status = ui<QLabel>("statusBar");
    QCOMPARE(status->text(), shown);
    // In the automatic format, the label could take the tags of the last row for markup and
    // swallow them. As plain text the description appears character for character.
    QCOMPARE(status->textFormat(), Qt::PlainText);
    // isVisibleTo asks whether the tool would be seen if the window is, so the result depends on
    // the tool and not on the state of the window itself.
    QCOMPARE(ui<QToolButton>("eepromTool")->isVisibleTo(window.get()), eepromTool);
}

void TestUpdaterWindow::dropAndConfirm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("yes");
    // "offered" is the name in the question and "opened" the one in the log. They differ when a
    // package carries no text: the question then says "<no info>", the log uses the file's base
    // name, "valid".
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("before"); // the version the configurator saw
    QTest::addColumn<QString>("locale");
    const QString en = QStringLiteral("en_US");
    QTest::newRow("yes") << QStringLiteral("fw 3.3Z") << true << QStringLiteral("fw 3.3Z")
                         << QStringLiteral("fw 3.3Z") << QStringLiteral("3.2Z") << en;
    QTest::newRow("no") << QStringLiteral("fw 3.3Z") << false << QStringLiteral("fw 3.3Z")
                        << QStringLiteral("fw 3.3Z") << QString() << en;
    QTest::newRow("no text: offered without info, logged by name")
        << QString() << false << QStringLiteral("<no info>") << QStringLiteral("valid") << QString()
        << en;
    QTest::newRow("markup in the text stays text")
        << QStringLiteral("<i>fw</i> & 3.3Z<br>") << true << QStringLiteral("<i>fw</i> & 3.3Z<br>")
        << QStringLiteral("<i>fw</i> & 3.3Z<br>") << QStringLiteral("<b>3.2Z</b>") << en;
    // Sizes as the language around them writes numbers.
    QTest::newRow("russian numbers")
        << QStringLiteral("fw 3.3Z") << false << QStringLiteral("fw 3.3Z")
        << QStringLiteral("fw 3.3Z") << QString() << QStringLiteral("ru_RU");
}

void TestUpdaterWindow::dropAndConfirm()
{
    QFETCH(QString, text);
    QFETCH(bool, yes);
    QFETCH(QString, offered);
    QFETCH(QString, opened);
    QFETCH(QString, before);
    QFETCH(QString, locale);
    QVERIFY(openConnected());
    // Stands for the version the configurator would have passed on. If it is empty, the question
    // ends without its "Current firmware" line.
    window->firmwareBefore = before;
    window->setLocale(QLocale(locale));
    // Formats the expected numbers the same way as the window: 1500 is "1,500" in en_US, while
    // Russian uses a space as its separator.
    const QLocale numbers(locale);
    const QByteArray image = makeImage(1500, 15);
    const QString package =
        writePackage(QStringLiteral("valid.dfu"), image, lab->bootloader().boardId(), text);
    // Starts with a value the box must not have, so the comparison below fails if no message box
    // came up or its format was left automatic.
    Qt::TextFormat questionFormat = Qt::AutoText;
    watcher->queue([&](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            questionFormat = box->textFormat();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        }
    });
    drop(package);
    // The page changes and the tools are locked during the drop itself, before the worker has
    // looked at the package.
    QCOMPARE(ui<QStackedWidget>("stackedWidget")->currentIndex(), 1);
    QVERIFY(!ui<QWidget>("controlWidget")->isEnabled());
    QVERIFY(waitForEnd(zarada_worker::CheckFW));

    QVERIFY(watcher->waitShown(1));
    // The board number is padded to eight hex digits, so 0x5632 would read 0x00005632. The name
    // goes in first with an arg of its own, which works because no row's text contains a percent
    // sign.
    QCOMPARE(watcher->shown().constFirst(),
             kTitle +
                 QStringLiteral("|Update firmware to %1?\n\nFile: valid.dfu\nBoard: 0x%2\n"
                                "Image: %3 bytes of %4 bytes of space")
                     .arg(offered)
                     .arg(lab->bootloader().boardId(), 8, 16, QLatin1Char('0'))
                     .arg(numbers.toString(1500), numbers.toString(lab->bootloader().space())) +
                 (before.isEmpty() ? QString() : QStringLiteral("\nCurrent firmware: ") + before));
    QCOMPARE(questionFormat, Qt::PlainText);
    QVERIFY2(log().startsWith(QStringLiteral("Opened firmware file ") + opened), qPrintable(log()));
    if (yes) {
        QVERIFY(waitForEnd(zarada_worker::Flash));
        // Only the image's own length is compared; the flash after it is left out.
        QCOMPARE(lab->bootloader().flashContents().left(image.size()), image);
    } else {
        QTRY_VERIFY(onDropPage());
        // Gives a flash started in spite of the "No" time to show up before its absence is
        // checked.
        QTest::qWait(100);
        QVERIFY(lab->bootloader().flashWrites().isEmpty());
        QCOMPARE(recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::CheckFW, true}}));
    }
    QCOMPARE(watcher->shown().size(), 1);
    QCOMPARE(window->nextMode, RM_Exit);
}

void TestUpdaterWindow::flashShowsItsProgress_data()
{
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("progress");
    // The first block goes last; the percentages count the bytes after it.
    QTest::newRow("bulk blocks") << true << 4096 << QList<int>{0, 13, 25, 38, 50, 63, 75, 88, 100};
    // The steps fit blocks of 56 bytes. Of 200 bytes, the second to fourth block bring the count
    // to 56, 112 and 144, which is 28, 56 and 72 percent; the first block, written last, makes it
    // 100. In the row above, 4096 bytes in blocks of 512 give steps of 12.5 percent, rounded.
    QTest::newRow("data reports") << false << 200 << QList<int>{0, 28, 56, 72, 100};
}

void TestUpdaterWindow::flashShowsItsProgress()
{
    QFETCH(bool, bulk);
    QFETCH(int, size);
    QFETCH(QList<int>, progress);
    lab->unplugBootloader();
    lab->bootloader().setBulkInterface(bulk);
    // An erase long enough for a few status polls.
    BootloaderTiming timing = BootloaderTiming::instant();
    // 100 ms for each KiB, against the erase of no length that the other timing gives. The number
    // of steps still depends on the polling, which is why it is counted below and not fixed.
    timing.eraseMicrosPerKiB = 100000;
    lab->bootloader().setTiming(timing);
    QVERIFY(lab->plugBootloader());
    QVERIFY(openConnected());
    auto *bar = ui<QProgressBar>("progressBar");
    QList<int> barValues;
    // Connected before the drop so that no value is missed. The bar is hidden at the end, so its
    // last value is taken from this list.
    connect(bar, &QProgressBar::valueChanged, window.get(), [&](int v) { barValues.append(v); });

    const QString package = validPackage(size);
    watcher->queueButton(QMessageBox::Yes);
    drop(package);
    QVERIFY(waitForEnd(zarada_worker::Flash));

    QCOMPARE(recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::CheckFW, true},
                                                      {zarada_worker::Flash, true}}));
    // The erase steps are taken out because their number varies from run to run; the percentages
    // have to match exactly.
    QCOMPARE(withoutSteps(recorder->progress), progress);
    const int steps = recorder->progress.count(-1);
    QVERIFY(steps >= 1);
    QCOMPARE(barValues.constLast(), 100);
    QVERIFY(!bar->isVisible());
    // One dot per erase step, on the line that announced the erase.
    const QString dots(steps, QLatin1Char('.'));
    // The package is named twice because two commands work on it, the check before the question
    // and the flash after it. Both are in the recorded ends above.
    QCOMPARE(log(), QStringLiteral("Opened firmware file fw 3.3Z\n"
                                   "Opened firmware file fw 3.3Z\n"
                                   "Erasing...%1\n"
                                   "Flashing...\n"
                                   "Firmware has been written\n"
                                   "Press 'Launch' to reboot the device with the new firmware.")
                        .arg(dots));
    QCOMPARE(ui<QStackedWidget>("stackedWidget")->currentIndex(), 1);
    QVERIFY(ui<QWidget>("controlWidget")->isEnabled());
    // The next file is one button away.
    QVERIFY(ui<QPushButton>("anotherFileButton")->isVisible());
    QVERIFY(lab->bootloader().firmwareValid());
    QCOMPARE(watcher->shown().size(), 1); // the question only
    QTest::qWait(100);
    QVERIFY(!takeQuitRequest());
    QCOMPARE(window->nextMode, RM_Exit);
}

void TestUpdaterWindow::failedFlashEndsInOneMessage_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("said"); // in the box, in this order
    // The fault hits write 3, counted from 0. As the first block is kept for last, the writes go
    // to blocks 2, 3, 4 and 5, so the message names block 5. It starts at byte 4 * 56 = 224, and
    // 1000 bytes make 18 such blocks.
    QTest::newRow("bootloader refuses a block")
        << QStringLiteral("blockerror@3=1")
        << QStringList{QStringLiteral("writing block 5 of 18 (byte 224): the bootloader "
                                      "reported error 1 (flash operation)"),
                       QStringLiteral("\"flash operation\": the bootloader could not program or "
                                      "erase its flash memory."),
                       QStringLiteral("The device's firmware is incomplete. The device stays "
                                      "safe in its bootloader"),
                       QStringLiteral("To flash again, choose the firmware file again")};
    QTest::newRow("bootloader unplugged while writing")
        << QStringLiteral("unplug@3")
        << QStringList{QStringLiteral("writing block 5 of 18 (byte 224): the request did not "
                                      "reach the device; it may have been unplugged"),
                       QStringLiteral("stays safe in its bootloader"),
                       QStringLiteral("To flash again")};
}

// One box says what happened, what the device holds now and what to do; the
// window stays with its log, and nothing is written again unasked.
void TestUpdaterWindow::failedFlashEndsInOneMessage()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, said);
    lab->unplugBootloader();
    // Without the bulk interface the image goes out in the small blocks that the expected texts
    // count.
    lab->bootloader().setBulkInterface(false);
    QVERIFY(lab->plugBootloader());
    QVERIFY(openConnected());
    QString why;
    // Injected after connecting, so the fault meets the flash and not the search. parse explains a
    // fault it does not understand through the second argument, and the test stops there instead
    // of running without a fault.
    lab->bootloader().injectFault(BootloaderFault::parse(fault, &why));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    watcher->queueButton(QMessageBox::Yes);
    drop(validPackage(1000));

    QVERIFY(waitForEnd(zarada_worker::Flash));
    QVERIFY(watcher->waitShown(2));
    // Time enough for a second box or a second flash to appear, if the updater were to start one
    // by itself.
    QTest::qWait(500);
    QCOMPARE(recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::CheckFW, true},
                                                      {zarada_worker::Flash, false}}));
    const QStringList shown = watcher->shown();
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown.first().startsWith(kTitle + QStringLiteral("|Update firmware to")));
    // The parts must come in this order without overlapping: each search starts where the last
    // match ended. A missing part gives -1, which is below "at" and fails.
    int at = 0;
    for (const QString &part : qAsConst(said)) {
        const int found = shown.at(1).indexOf(part, at);
        QVERIFY2(found >= at, qPrintable(part + QStringLiteral(" in ") + shown.at(1)));
        at = found + part.size();
    }
    QVERIFY(!lab->bootloader().firmwareValid());
    // The window stays, its log too, and the tools are back for a new try.
    QVERIFY(!takeQuitRequest());
    QCOMPARE(window->nextMode, RM_Exit);
    QVERIFY(window->isVisible());
    QVERIFY(log().contains(QStringLiteral("Communication error")));
    QVERIFY(ui<QWidget>("controlWidget")->isEnabled());
}

void TestUpdaterWindow::refusedPackageReturnsToTheDropPage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("box"); // %1: the path dropped
    // Rows for files that cannot be read as a package begin with this text, rows for packages that
    // do not fit the device end with the next one. The box is compared by its beginning, so the
    // system's own words after "Cannot read from" may be left open, as for the directory.
    const QString error = kTitle + QStringLiteral("|Firmware package processing error:\n");
    const QString unchanged =
        QStringLiteral("\n\nNothing was erased: the device's firmware is unchanged.");
    QTest::newRow("another board")
        << "other"
        << kTitle +
               QStringLiteral("|The package vorlan2-fw-3.3Z-other-board.dfu is made for "
                              "board %1; this device is board %2.") +
               unchanged;
    // Refused with the check, before the question: nothing is offered.
    QTest::newRow("package larger than the flash")
        << "oversize"
        << kTitle +
               QStringLiteral("|The firmware image of vorlan2-fw-3.4Z-oversize.dfu is %1 "
                              "bytes; this device has room for %2 bytes.") +
               unchanged;
    QTest::newRow("not a package")
        << "text" << error + QStringLiteral("notes.dfu is not a firmware package");
    QTest::newRow("a directory") << "directory" << error + QStringLiteral("Cannot read from %1: ");
    QTest::newRow("file gone before the check")
        << "gone" << error + QStringLiteral("Cannot read from %1: No such file or directory");
    // No bootloader to ask is no package for another board.
    QTest::newRow("bootloader unplugged before the check")
        << "unplugged"
        << kTitle +
               QStringLiteral("|checking the package: the device did not answer its status "
                              "request (GET_STATUS); it may have been unplugged") +
               unchanged;
}

void TestUpdaterWindow::refusedPackageReturnsToTheDropPage()
{
    QFETCH(QString, kind);
    QFETCH(QString, box);
    QVERIFY(openConnected());
    QString path;
    if (kind == QLatin1String("other")) {
        path = sample(QStringLiteral("vorlan2-fw-3.3Z-other-board.dfu"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto hex = [](quint32 board) {
            return QStringLiteral("0x%1").arg(board, 8, 16, QLatin1Char('0'));
        };
        // Both placeholders are filled in one call, which leaves no "%1" for the path replacement
        // further down.
        box = box.arg(hex(FirmwarePackageCodec::readHeader(file).boardId),
                      hex(lab->bootloader().boardId()));
    } else if (kind == QLatin1String("oversize")) {
        path = sample(QStringLiteral("vorlan2-fw-3.4Z-oversize.dfu"));
        const quint32 space = lab->bootloader().space();
        // The sample's image is 4096 bytes larger than the space of the lab's bootloader. The
        // default locale set in initTestCase formats both numbers.
        box = box.arg(QLocale().toString(space + 4096), QLocale().toString(space));
    } else if (kind == QLatin1String("text")) {
        path = dir->filePath(QStringLiteral("notes.dfu"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("These are release notes, not firmware.\n");
    } else if (kind == QLatin1String("directory")) {
        path = dir->filePath(QStringLiteral("folder.dfu"));
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("gone")) {
        path = validPackage();
        QVERIFY(QFile::remove(path));
    } else {
        // The "unplugged" row: the package is good and the window is connected, but the device is
        // gone when the check asks for its status.
        path = validPackage();
        lab->unplugBootloader();
    }
    drop(path);

    QVERIFY(waitForEnd(zarada_worker::CheckFW));
    QCOMPARE(recorder->ends.size(), 1);
    QVERIFY(watcher->waitShown(1));
    QTest::qWait(200);
    QCOMPARE(watcher->shown().size(), 1);
    // Rows that still hold "%1" get the dropped path here. replace is used because it leaves texts
    // without the placeholder alone, where arg would print a warning.
    QVERIFY2(watcher->shown().constFirst().startsWith(box.replace(QLatin1String("%1"), path)),
             qPrintable(watcher->shown().constFirst()));
    QTRY_VERIFY(onDropPage());
    // No block reached the flash, whatever the reason for the refusal.
    QVERIFY(lab->bootloader().flashWrites().isEmpty());
    QVERIFY(!takeQuitRequest());
    QCOMPARE(window->nextMode, RM_Exit);
}

void TestUpdaterWindow::eraseConfigurationStorage_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestUpdaterWindow::eraseConfigurationStorage()
{
    QFETCH(bool, yes);
    QVERIFY(openConnected());
    auto *tool = ui<QToolButton>("eepromTool");
    QVERIFY(tool->isVisible());
    // The answer is queued before the click, which returns after the question has been dealt with.
    // That is also why the dialog's text can be compared straight after it.
    watcher->queueButton(yes ? QMessageBox::Yes : QMessageBox::No);
    tool->click();
    // What goes with the storage is said before anything is erased.
    QCOMPARE(watcher->shown(),
             QStringList{QStringLiteral("EEPROM Tool|Erase EEPROM?\n\nThis erases the device's "
                                        "configuration storage: the fan's stored curve and "
                                        "settings are lost. The firmware stays as it is.")});
    if (!yes) {
        // Leaves a moment for an erase started in spite of the "No" to be recorded.
        QTest::qWait(200);
        QVERIFY(recorder->ends.isEmpty());
        QCOMPARE(lab->bootloader().storageErases(), 0);
        QVERIFY(onDropPage());
        return;
    }
    QVERIFY(waitForEnd(zarada_worker::EraseEEPROM));
    QCOMPARE(recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::EraseEEPROM, true}}));
    QCOMPARE(lab->bootloader().storageErases(), 1);
    // The length of the erase is not fixed, so the expected dots are counted from the recorded
    // steps.
    const QString dots(recorder->progress.count(-1), QLatin1Char('.'));
    // Said once.
    QCOMPARE(log(), QStringLiteral("Erasing...%1\n"
                                   "Device config storage has been erased")
                        .arg(dots));
    // The window stays on its log, with the tools back: not a dead end. A
    // package dropped on the log is taken as on the drop area.
    QCOMPARE(ui<QStackedWidget>("stackedWidget")->currentIndex(), 1);
    QVERIFY(ui<QWidget>("controlWidget")->isEnabled());
    QVERIFY(ui<QPushButton>("anotherFileButton")->isVisible());
    watcher->queueButton(QMessageBox::No);
    // The log is a scrolling view, and in such a view drag and drop events go to the viewport, not
    // to the widget around it.
    drop(validPackage(), ui<QTextBrowser>("dfuLog")->viewport());
    QVERIFY(watcher->waitShown(2));
    QVERIFY2(watcher->shown().at(1).startsWith(kTitle + QStringLiteral("|Update firmware to fw "
                                                                       "3.3Z?")),
             qPrintable(watcher->shown().at(1)));
    QTRY_VERIFY(onDropPage());
}

void TestUpdaterWindow::rebootEndsTheRun_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("endsRun"); // no configurator follows ("--dfu", RS-485)
    // The code is the second byte of the report sent to the device, and the mode is what the run
    // does next. Launch leads to the configurator, or to the exit where none follows; restart
    // leads back to the updater in both cases.
    QTest::newRow("launch") << QStringLiteral("launchTool") << 5 << int(RM_Config) << false;
    QTest::newRow("restart") << QStringLiteral("restartTool") << 4 << int(RM_Updater) << false;
    QTest::newRow("launch, no configurator follows")
        << QStringLiteral("launchTool") << 5 << int(RM_Exit) << true;
    QTest::newRow("restart, no configurator follows")
        << QStringLiteral("restartTool") << 4 << int(RM_Updater) << true;
}

void TestUpdaterWindow::rebootEndsTheRun()
{
    QFETCH(QString, tool);
    QFETCH(int, code);
    QFETCH(int, mode);
    QFETCH(bool, endsRun);
    QVERIFY(openConnected());
    window->launchEndsRun = endsRun;
    // Forgets the reports sent while connecting, so that the reboot's must be the one that is
    // left.
    lab->bootloader().clearReceived();
    QElapsedTimer clock;
    // Started before the click, so the time measured includes the whole settling pause. If the
    // quit request came early, the elapsed time would fall short of rebootSettleMs.
    clock.start();
    ui<QToolButton>(qPrintable(tool))->click();
    QVERIFY(waitForEnd(zarada_worker::Reboot));
    QCOMPARE(recorder->ends, (QList<QPair<int, bool>>{{zarada_worker::Reboot, true}}));
    QCOMPARE(int(window->nextMode), mode);
    // The tools stay locked after the reboot command has ended, so nothing more can be sent to a
    // device that is restarting.
    QVERIFY(!ui<QWidget>("controlWidget")->isEnabled());
    const QList<QByteArray> reports = lab->bootloader().outputReports();
    QCOMPARE(reports.size(), 1);
    QCOMPARE(int(reports.constFirst().at(0)), 1);
    QCOMPARE(int(reports.constFirst().at(1)), code);

    // The device gets its time to restart before the run ends (two seconds
    // in the updater, see productTiming).
    QVERIFY(waitForQuit(5000));
    QVERIFY2(clock.elapsed() >= window->timing.rebootSettleMs,
             qPrintable(QString::number(clock.elapsed())));
    // With no configurator to show the running fan, a launch ends with a box that says so. A
    // restart, or a launch that leads on to the configurator, ends without one.
    if (endsRun && code == 5)
        QCOMPARE(watcher->shown(),
                 QStringList{kTitle + QStringLiteral("|The firmware has been started")});
    else
        QVERIFY(watcher->shown().isEmpty());
}

void TestUpdaterWindow::leavingWithTheBootloaderConnected_data()
{
    QTest::addColumn<QString>("before"); // what the user did first
    QTest::addColumn<QString>("answer"); // the button pressed when leaving
    QTest::addColumn<bool>("intact");    // the Launch question, not the warning
    QTest::newRow("connected, launch") << ""
                                       << "Launch" << true;
    QTest::newRow("connected, leave in bootloader") << ""
                                                    << "Leave in bootloader" << true;
    QTest::newRow("connected, stay") << ""
                                     << "Stay" << true;
    QTest::newRow("written, not launched") << "flash"
                                           << "Launch" << true;
    QTest::newRow("after a storage erase") << "erase"
                                           << "Leave in bootloader" << true;
    QTest::newRow("after a failed flash, close") << "fail"
                                                 << "&Yes" << false;
    QTest::newRow("after a failed flash, stay") << "fail"
                                                << "&No" << false;
}

// Leaving the updater never leaves the device in its bootloader without a
// word: an intact firmware is offered a start, an erased one a way back.
void TestUpdaterWindow::leavingWithTheBootloaderConnected()
{
    QFETCH(QString, before);
    QFETCH(QString, answer);
    QFETCH(bool, intact);
    // The failing flash uses the small blocks and the same fault as failedFlashEndsInOneMessage.
    // The interface is changed while the device is unplugged, before the window connects.
    const bool fail = before == QLatin1String("fail");
    if (fail) {
        lab->unplugBootloader();
        lab->bootloader().setBulkInterface(false);
        QVERIFY(lab->plugBootloader());
    }
    QVERIFY(openConnected());
    if (before == QLatin1String("flash") || fail) {
        if (fail) {
            QString why;
            lab->bootloader().injectFault(
                BootloaderFault::parse(QStringLiteral("blockerror@3=1"), &why));
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        watcher->queueButton(QMessageBox::Yes);
        drop(validPackage(1000));
        QVERIFY(waitForEnd(zarada_worker::Flash));
        // A failed flash brings up two dialogs, the update question and the failure box; a good
        // one brings up the question alone. Both must have passed before the records are cleared.
        QVERIFY(watcher->waitShown(fail ? 2 : 1));
        QTest::qWait(200);
    } else if (before == QLatin1String("erase")) {
        watcher->queueButton(QMessageBox::Yes);
        ui<QToolButton>("eepromTool")->click();
        QVERIFY(waitForEnd(zarada_worker::EraseEEPROM));
    }
    // From here on everything recorded belongs to leaving: one dialog, and at most one command.
    recorder->clear();
    watcher->clearShown();
    lab->bootloader().clearReceived();
    watcher->queue(pressButton(answer));
    // close() asks its question before it returns, so the answer had to be queued first and the
    // dialog can be checked on the next line.
    window->close();

    QCOMPARE(watcher->shown().size(), 1);
    const QString said = watcher->shown().constFirst();
    if (intact) {
        QVERIFY2(said.startsWith(kTitle + QStringLiteral("|The device is still in its bootloader: "
                                                         "it does not work as a fan")),
                 qPrintable(said));
    } else {
        QVERIFY2(said.contains(QStringLiteral("stays safe in its bootloader")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("--dfu")) &&
                     said.contains(QStringLiteral("vorlan2-cli flash")),
                 qPrintable(said));
    }
    if (answer == QLatin1String("Launch")) {
        // Launch in this question does what the launch tool does: it sends code 5, waits for the
        // device and goes on to the configurator.
        QVERIFY(waitForEnd(zarada_worker::Reboot));
        QCOMPARE(int(lab->bootloader().outputReports().constFirst().at(1)), 5);
        QVERIFY(waitForQuit(5000));
        QCOMPARE(window->nextMode, RM_Config);
        return;
    }
    const bool closes =
        answer == QLatin1String("Leave in bootloader") || answer == QLatin1String("&Yes");
    // The two staying answers, "Stay" and "&No", must keep the window open. The two leaving ones
    // close it without sending the device anything, as the empty list of ends below shows.
    QCOMPARE(window->isVisible(), !closes);
    QTest::qWait(100);
    QVERIFY(recorder->ends.isEmpty());
    QCOMPARE(window->nextMode, RM_Exit);
    QVERIFY(lab->isBootloaderPlugged());
}

// Every tool is named for a screen reader, the drop area says how to choose
// a file, and Ctrl+O and Enter open the file dialog.
void TestUpdaterWindow::findableAndAccessible()
{
    QVERIFY(openConnected());
    const QList<QToolButton *> tools = ui<QWidget>("controlWidget")->findChildren<QToolButton *>();
    // A lower bound, so that the loop cannot pass merely because no tools were found.
    QVERIFY(tools.size() >= 6);
    for (const QToolButton *tool : tools) {
        QVERIFY2(!tool->accessibleName().isEmpty(), qPrintable(tool->objectName()));
        QCOMPARE(tool->accessibleName(), tool->toolTip());
    }
    auto *area = ui<QLabel>("dfuDropArea");
    QVERIFY(area->toolTip().contains(QStringLiteral("double-click")));
    QCOMPARE(area->accessibleDescription(), area->toolTip());

    // Closes the file dialog without choosing a file, so each way of opening it can be tried in
    // turn.
    const auto dismiss = [](QWidget *w) {
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
    };
    // The window has to be active for the key presses below to reach its shortcut and the focused
    // drop area.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    watcher->queue(dismiss);
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(watcher->waitShown(1));
    area->setFocus();
    watcher->queue(dismiss);
    QTest::keyClick(area, Qt::Key_Return);
    QVERIFY(watcher->waitShown(2));
    QCOMPARE(watcher->shown(),
             (QStringList{QStringLiteral("Select DFU File"), QStringLiteral("Select DFU File")}));
    watcher->queue(dismiss);
    ui<QPushButton>("anotherFileButton")->click();
    QVERIFY(watcher->waitShown(3));
    QCOMPARE(watcher->shown().constLast(), QStringLiteral("Select DFU File"));
    // Opening the dialog and leaving it again must not start a command in the worker.
    QVERIFY(recorder->ends.isEmpty());
}

// Over the window, not wherever a parentless window would go, and titled.
void TestUpdaterWindow::dialogsOpenOverTheWindow()
{
    // With no device to find, the search dialog stays up until it has been noted; the device is
    // plugged in after the window is shown.
    lab->unplugBootloader();
    QList<QPair<QRect, QString>> dialogs; // geometry and title, as each came up
    QList<QWidget *> parents;
    // Geometry, title and parent are taken while the dialog is open, as it may be gone when they
    // are compared. The parent pointer is used for comparison only.
    const auto note = [&](QWidget *w) {
        dialogs.append({w->frameGeometry(), w->windowTitle()});
        parents.append(w->parentWidget());
    };
    watcher->queue(note); // the search
    QVERIFY(openWindow());
    QVERIFY(lab->plugBootloader());
    QVERIFY(waitForEnd(zarada_worker::Info, kSearchMs));
    watcher->queue([&](QWidget *w) {
        note(w);
        // Rejecting the question closes it without agreeing to the update; its position is all
        // that matters here.
        if (auto *box = qobject_cast<QMessageBox *>(w))
            box->reject();
    });
    drop(validPackage());
    QVERIFY(watcher->waitShown(2));
    QCOMPARE(watcher->shown().size(), 2);
    QVERIFY2(watcher->shown().at(1).startsWith(kTitle + QStringLiteral("|Update firmware")),
             qPrintable(watcher->shown().join(QLatin1Char('\n'))));
    QCOMPARE(dialogs.size(), 2);
    const QPoint centre = window->frameGeometry().center();
    for (int i = 0; i < dialogs.size(); ++i) {
        QCOMPARE(parents.at(i), window.get());
        QVERIFY(!dialogs.at(i).second.isEmpty());
        const QPoint off = dialogs.at(i).first.center() - centre;
        // Sideways and vertical distance are added up: 10 and 6 pixels still pass, 10 and 7 do
        // not. The small margin allows for frames and rounding.
        QVERIFY2(off.manhattanLength() <= 16,
                 qPrintable(QStringLiteral("%1 is %2,%3 off the window's centre")
                                .arg(dialogs.at(i).second)
                                .arg(off.x())
                                .arg(off.y())));
    }
}

void TestUpdaterWindow::closingWhileFlashingAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no: the flash goes on") << false;
    QTest::newRow("yes: the window closes") << true;
}

void TestUpdaterWindow::closingWhileFlashingAsksFirst()
{
    QFETCH(bool, yes);
    BootloaderTiming timing = BootloaderTiming::instant();
    // At 300 ms for each KiB, the erase for a 2 KiB image lasts long enough for the window to be
    // closed in the middle of it.
    timing.eraseMicrosPerKiB = 300000;
    lab->bootloader().setTiming(timing);
    QVERIFY(openConnected());
    watcher->queueButton(QMessageBox::Yes); // the update question
    watcher->queueButton(yes ? QMessageBox::Yes : QMessageBox::No);
    drop(validPackage(2048));
    // The first -1 shows that the erase is under way. Closing earlier could meet the package check
    // instead, which is not what this question is about.
    QVERIFY(QTest::qWaitFor([&] { return recorder->progress.contains(-1); }, kFlashMs));
    window->close();

    QCOMPARE(watcher->shown().size(), 2);
    const QString question = watcher->shown().at(1);
    QVERIFY2(question.startsWith(kTitle + QStringLiteral("|The new firmware is being written. If "
                                                         "you close the updater now, the device "
                                                         "stays in its bootloader: it is not "
                                                         "damaged")),
             qPrintable(question));
    QVERIFY(question.contains(QStringLiteral("\"dfu\" option")));
    QVERIFY(question.endsWith(QStringLiteral("Close the updater now?")));
    if (!yes) {
        QVERIFY(window->isVisible());
        // The flash went on behind the question and ends well, so the question did not disturb the
        // worker.
        QVERIFY(waitForEnd(zarada_worker::Flash));
        QCOMPARE(recorder->ends.constLast(), qMakePair(int(zarada_worker::Flash), true));
        QVERIFY(lab->bootloader().firmwareValid());
        QVERIFY(!takeQuitRequest());
        return;
    }
    // Closed: in the run, the last window closing ends the event loop.
    QVERIFY(!window->isVisible());
    QCOMPARE(window->nextMode, RM_Exit);
    // What the run does next: the window goes, and the worker stops flashing.
    window.reset();
    // Checked directly after the window is gone, so its destruction must already have stopped the
    // worker. The unfinished firmware does not count as valid, but the device is still there in
    // its bootloader.
    QVERIFY(!lab->bootloader().firmwareValid());
    QVERIFY(lab->isBootloaderPlugged());
}

// The history button shows the update just done as plain text, over a
// history whose damaged line is counted, not shown, and stops nothing.
void TestUpdaterWindow::historyView()
{
    // The updater's own history path, not a file in the test's folder. It is therefore removed
    // before the test, so that older records do not count, and again at the end.
    const QString path = UpdateHistory::defaultPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile::remove(path);
    {
        // The inner block closes the file, so the damaged line is on disk before the updater
        // appends its record.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<b>not a record</b>\n");
    }
    QVERIFY(openConnected());
    watcher->queueButton(QMessageBox::Yes);
    drop(validPackage(1000, QStringLiteral("<i>fw</i> 3.3Z")));
    QVERIFY(waitForEnd(zarada_worker::Flash));
    QCOMPARE(recorder->ends.constLast(), qMakePair(int(zarada_worker::Flash), true));

    ui<QToolButton>("historyTool")->click();
    // The click returns with the view still open, so it can be looked up as a child of the window
    // and read directly.
    auto *view = window->findChild<QPlainTextEdit *>(QStringLiteral("historyView"));
    QVERIFY(view);
    QVERIFY(view->isReadOnly());
    const QStringList lines = view->toPlainText().split(QLatin1Char('\n'));
    // One line for the update just done and one that counts the damaged line. The markup written
    // into the file and into the package text must not change this.
    QCOMPARE(lines.size(), 2);
    const QString &record = lines.constFirst();
    QVERIFY2(record.contains(QStringLiteral("usb  ") + lab->bootloader().serialNumber()),
             qPrintable(record));
    // The text keeps its tags, which shows that it was stored and displayed as plain text.
    QVERIFY2(record.contains(QStringLiteral("valid.dfu  \"<i>fw</i> 3.3Z\"  1000 bytes")),
             qPrintable(record));
    QVERIFY2(record.contains(QStringLiteral("done (written)")), qPrintable(record));
    QVERIFY2(lines.constLast().startsWith(QStringLiteral("1 damaged lines")),
             qPrintable(lines.constLast()));
    QFile::remove(path);
}

// The tests show real widgets, so they need the full application object that this macro makes.
QTEST_MAIN(TestUpdaterWindow)
#include "tst_updaterwindow.moc"
