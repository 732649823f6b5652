#include "fanfault.h"
#include "labsession.h"
#include "mainwindowfixture.h"
#include "markupprobe.h"
#include "statuschartpanel.h"
#include "vorlan2resources.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLCDNumber>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QSerialPort>
#include <QtTest>

using namespace MainWindowView;

namespace {
const QString kNotResponding = QStringLiteral("Vorlan2|The device is not responding");

// 0.9·x² − 0.006·x³: 3000 rpm at most, 1056 rpm at the session's 40 % duty.
const QVector<CurvePoint> kCurve = {{0, 0}, {100, 3000}};
constexpr int kMaxSpeed = 3000;
constexpr int kSpeedAt40 = 1056;
// The emulator's board reads 34 °C and 11930 mV at 40 % duty.
const QString kTemperatureAt40 = QStringLiteral("34℃, 12V");

} // namespace

// Connecting, identifying and polling the emulated fan through the window's
// real serial port, and what the window does when the link goes wrong.
class TestDeviceLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initVorlan2Resources(); }
    void init()
    {
        session.reset(new LabSession);
        session->fan().setCurve(kCurve);
        QString why;
        QVERIFY2(session->start(&why), qPrintable(why));
    }
    void cleanup() { session.reset(); }

    void identify_data();
    void identify();
    void identificationIsPlainText();
    void windowKeepsTheProductsWaits();
    void firstIdentificationMayTakeTwoSeconds();
    void statusPollEveryTwoSeconds();
    void statusReplies_data();
    void statusReplies();
    void speedBarIsClamped_data();
    void speedBarIsClamped();
    void malformedReplies_data();
    void malformedReplies();
    void replyTimeouts_data();
    void replyTimeouts();
    void reconnectDropsStaleBytes();
    void unplug_data();
    void unplug();
    void portListFollowsTheSystem();
    void connectedAtAGlance();
    void connectionFailed_data();
    void connectionFailed();
    void backAfterAnUpdate_data();
    void backAfterAnUpdate();

private:
    TSVorlan *window() const { return session->window(); }
    int lcd(const char *name) const { return child<QLCDNumber>(window(), name)->intValue(); }
    int speedBar() const { return child<QProgressBar>(window(), "rpmProgress")->value(); }
    const StatusSeries &chartSeries() const
    {
        return child<StatusChartPanel>(window(), "chartPanel")->series();
    }
    // Ends the poll timer's run and starts a new one at once, as the View menu
    // does, so that the next poll need not wait for the timer.
    bool pollNow()
    {
        if (!session->openConfig())
            return false;
        const int before = session->fan().receivedCommands().size();
        action(window(), "actionStatus")->trigger();
        return session->waitCommands(before + 3, 1000) &&
               session->fan().receivedCommands().mid(before) == QList<QByteArray>({"t", "R", "r"});
    }

    QScopedPointer<LabSession> session;
};

void TestDeviceLink::identify_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("upgrade"); // "D" sent, updater next
    QTest::addColumn<bool>("quits");
    QTest::addColumn<bool>("polls");
    QTest::addColumn<bool>("factoryReset");

    const QString tooOld =
        QStringLiteral("Device Firmware|The device firmware 1.9Z is too old, this utility cannot "
                       "work with it!<br>Please update the device firmware.<br>Launch the firmware "
                       "upgrade utility now?<br>No closes the program.");
    const QString offer =
        QStringLiteral("Device Firmware|A firmware update is available. It is strongly "
                       "recommended to apply the firmware update. Update the firmware now?");
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    QTest::newRow("1.9Z, declined") << "1.9Z" << no << tooOld << false << true << false << false;
    QTest::newRow("1.9Z, upgrade") << "1.9Z" << yes << tooOld << true << true << false << false;
    QTest::newRow("2.0Z") << "2.0Z" << 0 << "" << false << false << true << false;
    QTest::newRow("3.0Z") << "3.0Z" << 0 << "" << false << false << true << false;
    QTest::newRow("3.1Z, declined") << "3.1Z" << no << offer << false << false << true << false;
    QTest::newRow("3.1Z, upgrade") << "3.1Z" << yes << offer << true << true << false << false;
    QTest::newRow("3.2Z") << "3.2Z" << 0 << "" << false << false << true << true;
    QTest::newRow("9.0Z") << "9.0Z" << 0 << "" << false << false << true << true;
    // Whole numbers, not the single digits at the end of them.
    QTest::newRow("10.0Z") << "10.0Z" << 0 << "" << false << false << true << true;
    QTest::newRow("13.1Z") << "13.1Z" << 0 << "" << false << false << true << true;
    QTest::newRow("2.0 without Z") << "2.0" << 0 << "" << false << false << true << false;
    QTest::newRow("1.0 without Z") << "1.0" << 0 << "" << false << false << true << false;
    QTest::newRow("no version") << "" << 0 << "" << false << false << true << false;
}

void TestDeviceLink::identify()
{
    QFETCH(QString, version);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, upgrade);
    QFETCH(bool, quits);
    QFETCH(bool, polls);
    QFETCH(bool, factoryReset);

    session->fan().setFirmwareVersion(version);
    if (answer)
        session->watcher().queueButton(answer);
    QVERIFY(session->pressConnect());

    if (polls) {
        QVERIFY(session->waitCommands(4));
        QCOMPARE(session->fan().receivedCommands().mid(0, 4),
                 QList<QByteArray>({"I", "t", "R", "r"}));
        QTRY_COMPARE(session->temperatureText(), kTemperatureAt40);
        // The speeds are the poll's later lines: under load they come after
        // the temperature has been shown.
        QTRY_COMPARE(lcd("currentRPMIndicator"), kSpeedAt40);
        QCOMPARE(lcd("maxRPMIndicator"), kMaxSpeed);
        QVERIFY(session->port()->isOpen());
    } else if (upgrade) {
        QTRY_VERIFY(session->fan().receivedCommands().contains("D"));
    } else {
        QVERIFY(session->watcher().waitShown(1));
        // The state is not advanced: no poll follows the answer.
        QTest::qWait(300);
        QCOMPARE(session->fan().receivedCommands(), QList<QByteArray>{"I"});
    }

    QCOMPARE(child<QLabel>(window(), "devinfoLabel")->text(),
             QString::fromLatin1(session->fan().identification()));
    QCOMPARE(session->watcher().shown(),
             question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(session->fan().receivedCommands().first(), QByteArray("I"));
    QCOMPARE(session->fan().receivedCommands().contains("D"), upgrade);
    QCOMPARE(window()->nextMode, upgrade ? 2 : 0);
    QCOMPARE(LabSession::takeQuitRequest(), quits);
    QCOMPARE(action(window(), "actionFactory_Reset")->isVisible(), factoryReset);
    // After "D" the device leaves the bus and takes the link down with it.
    if (!upgrade)
        QCOMPARE(page(window()), int(TSVorlan::P_Status));
}

void TestDeviceLink::identificationIsPlainText()
{
    // Markup in the identification must not make the window read a file.
    MarkupProbe probe;
    QVERIFY(probe.isValid());
    session->fan().setFirmwareVersion(QStringLiteral("3.2Z ") + probe.markup());
    QVERIFY(session->connectAndPoll());
    auto *label = child<QLabel>(window(), "devinfoLabel");
    QCOMPARE(label->text(), QString::fromLatin1(session->fan().identification()));
    QVERIFY2(label->sizeHint().height() < MarkupProbe::kImageHeight,
             qPrintable(QString::number(label->sizeHint().height())));
    QVERIFY(action(window(), "actionFactory_Reset")->isVisible());
}

void TestDeviceLink::windowKeepsTheProductsWaits()
{
    // The tests that sit a wait out shorten it; the window a user gets does not.
    const FanLink::Timing timing = session->link()->timing();
    QCOMPARE(timing.firstIdentifyTimeoutMs, 2000);
    QCOMPARE(timing.replyTimeoutMs, 500);
    QCOMPARE(timing.slowReplyTimeoutMs, 10000);
    QCOMPARE(timing.pollIntervalMs, 2000);
}

void TestDeviceLink::firstIdentificationMayTakeTwoSeconds()
{
    session->injectFault(QStringLiteral("late:I=1200000"));
    QVERIFY(session->connectAndPoll());
    QCOMPARE(session->fan().receivedCommands().mid(0, 4), QList<QByteArray>({"I", "t", "R", "r"}));
    QVERIFY(session->watcher().shown().isEmpty());
    QVERIFY(session->port()->isOpen());
}

void TestDeviceLink::statusPollEveryTwoSeconds()
{
    QVERIFY(session->connectAndPoll());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(session->temperatureText(), kTemperatureAt40);
    QCOMPARE(lcd("maxRPMIndicator"), kMaxSpeed);
    QCOMPARE(lcd("currentRPMIndicator"), kSpeedAt40);
    QCOMPARE(speedBar(), 35); // 1056 of 3000

    // 0.9·80² − 0.006·80³ = 2688 rpm, 90 % of the maximum.
    session->fan().setDutyPercent(80);
    QVERIFY(session->waitCommands(7, 4000));
    const qint64 interval = clock.elapsed();
    QVERIFY2(interval >= 1700 && interval <= 3000, qPrintable(QString::number(interval)));
    QCOMPARE(session->fan().receivedCommands(),
             QList<QByteArray>({"I", "t", "R", "r", "t", "R", "r"}));
    QTRY_COMPARE(lcd("currentRPMIndicator"), 2688);
    QCOMPARE(speedBar(), 90);
    QCOMPARE(lcd("maxRPMIndicator"), kMaxSpeed);
    QVERIFY(session->temperatureText() != kTemperatureAt40);
    QVERIFY(session->watcher().shown().isEmpty());

    // The chart keeps each poll as one reading, joined to the one before.
    const StatusSeries &series = chartSeries();
    QCOMPARE(series.size(), 2);
    QCOMPARE(series.at(0).currentRpm, quint32(kSpeedAt40));
    QCOMPARE(series.at(1).currentRpm, 2688u);
    QCOMPARE(series.at(1).maxRpm, quint32(kMaxSpeed));
    QVERIFY(series.at(1).hasBoard);
    QCOMPARE(series.at(1).device, session->lab().fanPortName());
    QVERIFY(series.joinsPrevious(1));
}

void TestDeviceLink::statusReplies_data()
{
    QTest::addColumn<QString>("faultText");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<int>("maxSpeed");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("bar");

    // The poll under test runs at 80 % duty: 37 °C, 11810 mV, 2688 rpm.
    const QString real = QStringLiteral("37℃, 12V");
    // Extra lines ahead of the "R" reply, after the real "t" reply.
    const QString extra = QStringLiteral("garbage:R");
    QTest::newRow("25,12000") << extra << QByteArray("t25,12000\n") << "25℃, 12V" << kMaxSpeed
                              << 2688 << 90;
    QTest::newRow("25,3300") << extra << QByteArray("t25,3300\n") << "25℃, 3.3V" << kMaxSpeed
                             << 2688 << 90;
    QTest::newRow("25,12345") << extra << QByteArray("t25,12345\n") << "25℃, 12V" << kMaxSpeed
                              << 2688 << 90;
    QTest::newRow("empty parts dropped")
        << extra << QByteArray("t,7,,5000,\n") << "7℃, 5V" << kMaxSpeed << 2688 << 90;
    QTest::newRow("25 alone") << extra << QByteArray("t25\n") << real << kMaxSpeed << 2688 << 90;
    QTest::newRow("three parts") << extra << QByteArray("t25,12000,1\n") << real << kMaxSpeed
                                 << 2688 << 90;
    // The "r" reply's letter replaced by whole lines of the test's own; the
    // bar then keeps the value that the "R" reply gave it with the old speed.
    const QString letter = QStringLiteral("letter:r");
    QTest::newRow("maximum 0") << letter << QByteArray("R0\nr") << real << 0 << 2688 << 0;
    QTest::newRow("current at maximum")
        << letter << QByteArray("r3000\nX") << real << kMaxSpeed << 3000 << 100;
    // Not a number: the display keeps the reading of the poll before. (The
    // "t" line after it shows when it has been taken.)
    QTest::newRow("speed not a number") << letter << QByteArray("rfast\nt25,12000\nX") << "25℃, 12V"
                                        << kMaxSpeed << kSpeedAt40 << 35;
}

void TestDeviceLink::statusReplies()
{
    QFETCH(QString, faultText);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, temperature);
    QFETCH(int, maxSpeed);
    QFETCH(int, speed);
    QFETCH(int, bar);

    QVERIFY(session->connectAndPoll());
    QTRY_COMPARE(speedBar(), 35);
    session->fan().setDutyPercent(80);
    session->injectFault(faultText, bytes);
    QVERIFY(pollNow());
    QTRY_COMPARE(session->temperatureText(), temperature);
    // The speed is the poll's last line.
    QTRY_COMPARE(lcd("currentRPMIndicator"), speed);
    QCOMPARE(lcd("maxRPMIndicator"), maxSpeed);
    QCOMPARE(speedBar(), bar);
    QVERIFY(session->watcher().shown().isEmpty());
}

void TestDeviceLink::speedBarIsClamped_data()
{
    QTest::addColumn<QByteArray>("lines"); // in place of the poll's "r" reply
    QTest::addColumn<double>("speed");

    QTest::newRow("current above maximum") << QByteArray("r9999\nX") << 9999.0;
    // 429496729500 % in a double; no int holds it.
    QTest::newRow("largest current of a maximum 1")
        << QByteArray("R1\nr4294967295\nX") << 4294967295.0;
}

void TestDeviceLink::speedBarIsClamped()
{
    QFETCH(QByteArray, lines);
    QFETCH(double, speed);

    QVERIFY(session->connectAndPoll());
    QTRY_COMPARE(speedBar(), 35);
    session->injectFault(QStringLiteral("letter:r"), lines);
    QVERIFY(pollNow());
    QTRY_COMPARE(child<QLCDNumber>(window(), "currentRPMIndicator")->value(), speed);
    QCOMPARE(speedBar(), 100);
    QVERIFY(session->watcher().shown().isEmpty());
}

void TestDeviceLink::malformedReplies_data()
{
    QTest::addColumn<QString>("faultText");
    QTest::addColumn<QByteArray>("junk"); // bytes of a garbage fault
    QTest::addColumn<QString>("labelEnd");
    QTest::addColumn<int>("maxSpeed");

    QTest::newRow("identification in pieces") << "split:I" << QByteArray() << "" << kMaxSpeed;
    QTest::newRow("empty lines before identification")
        << "emptylines:I=3" << QByteArray() << "" << kMaxSpeed;
    QTest::newRow("noise and unknown letters before identification")
        << "garbage:I" << QByteArray("\xa5\x5a\x00\xff~\nZzz\nx\n?1\n", 15) << "" << kMaxSpeed;
    // The carriage return stays part of the line; the version is still found.
    QTest::newRow("CR before LF of identification")
        << "crlf:I" << QByteArray() << "\r" << kMaxSpeed;
    QTest::newRow("temperature in pieces") << "split:t=5" << QByteArray() << "" << kMaxSpeed;
    QTest::newRow("empty lines in a poll") << "emptylines:R" << QByteArray() << "" << kMaxSpeed;
    QTest::newRow("unknown letter in a poll")
        << "garbage:r" << QByteArray("Q77\n") << "" << kMaxSpeed;
    // An unterminated run beyond 4 KiB is dropped with the line it runs into:
    // the "R" reply is lost, the lines after it are not.
    QTest::newRow("overlong run before a reply") << "garbage:R" << QByteArray(5000, 'x') << "" << 0;
}

void TestDeviceLink::malformedReplies()
{
    QFETCH(QString, faultText);
    QFETCH(QByteArray, junk);
    QFETCH(QString, labelEnd);
    QFETCH(int, maxSpeed);

    session->injectFault(faultText, junk);
    QVERIFY(session->connectAndPoll());
    QTRY_COMPARE(lcd("currentRPMIndicator"), kSpeedAt40);
    QCOMPARE(session->temperatureText(), kTemperatureAt40);
    QCOMPARE(lcd("maxRPMIndicator"), maxSpeed);
    QCOMPARE(child<QLabel>(window(), "devinfoLabel")->text(),
             QString::fromLatin1(session->fan().identification()) + labelEnd);
    QVERIFY(action(window(), "actionFactory_Reset")->isVisible()); // 3.2Z recognised
    // Past the reply time-out: every awaited reply has been taken as one.
    QTest::qWait(600);
    QVERIFY(session->watcher().shown().isEmpty());
    QVERIFY(session->port()->isOpen());
    QCOMPARE(page(window()), int(TSVorlan::P_Status));
    QCOMPARE(session->fan().receivedCommands(), QList<QByteArray>({"I", "t", "R", "r"}));
}

void TestDeviceLink::replyTimeouts_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("connects"); // each of them ends in the time-out
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("holdMs"); // how long the user leaves the warning up

    const FanLink::Timing quick = LabSession::quickTiming();
    QTest::newRow("identify, first connection")
        << QStringList{"noreply:I"} << 1 << quick.firstIdentifyTimeoutMs - 100 << 0;
    // The warning stays up over a poll tick: the tick finds the port closed.
    QTest::newRow("poll") << QStringList{"noreply:t"} << 1 << 450 << quick.pollIntervalMs + 600;
    QTest::newRow("poll, late") << QStringList{"late:t"} << 1 << 450 << 0;
    QTest::newRow("poll, other letter") << QStringList{"letter:t"} << 1 << 450 << 0;
    // After an accepted identification a reconnection waits 500 ms only; a
    // third connection to the device, answering again, is taken up as usual.
    QTest::newRow("identify, reconnection")
        << QStringList{"noreply:t", "late:I@1"} << 2 << 450 << 0;
}

void TestDeviceLink::replyTimeouts()
{
    QFETCH(QStringList, faults);
    QFETCH(int, connects);
    QFETCH(int, minMs);
    QFETCH(int, holdMs);

    session->link()->setTiming(LabSession::quickTiming());
    for (const QString &faultText : faults)
        session->injectFault(faultText);
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    bool linkDownFirst = false;
    for (int i = 0; i < connects; ++i) {
        session->watcher().queue([&, holdMs](QWidget *w) {
            shownAfter = clock.elapsed();
            // The link is already down when the warning comes up.
            linkDownFirst = !session->port()->isOpen() && page(window()) == TSVorlan::P_Init;
            auto *box = qobject_cast<QMessageBox *>(w);
            QTimer::singleShot(holdMs, box, [box] { box->defaultButton()->click(); });
        });
        shownAfter = -1;
        clock.start();
        QVERIFY(session->pressConnect());
        QVERIFY(session->watcher().waitShown(i + 1, 4000));
        QVERIFY(linkDownFirst);
        QVERIFY2(shownAfter >= minMs && shownAfter < minMs + 2500,
                 qPrintable(QString::number(shownAfter)));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), holdMs + 3000);
    }
    QTest::qWait(300);
    QStringList expected;
    for (int i = 0; i < connects; ++i)
        expected << kNotResponding;
    QCOMPARE(session->watcher().shown(), expected);
    QCOMPARE(page(window()), int(TSVorlan::P_Init));
    QVERIFY(!session->port()->isOpen());
    QVERIFY(!child<QMenu>(window(), "menuTool")->isEnabled());
    // No poll went out to the silent device, not even while the warning was up.
    QVERIFY(session->fan().receivedCommands().count("t") <= 1);

    if (connects < 2)
        return;
    session->fan().clearFaults();
    session->fan().clearReceived();
    QVERIFY(session->connectAndPoll());
    QCOMPARE(session->fan().receivedCommands(), QList<QByteArray>({"I", "t", "R", "r"}));
    QCOMPARE(page(window()), int(TSVorlan::P_Status));
    QCOMPARE(session->watcher().shown().size(), connects);
}

void TestDeviceLink::reconnectDropsStaleBytes()
{
    QVERIFY(session->connectAndPoll());
    // The next poll's "t" reply comes in pieces 500 ms apart, and the device
    // is pulled after the first piece: the link drops in the middle of a line.
    FanFault slow = FanFault::make(FanFault::SplitReply, 't');
    slow.micros = 500000;
    session->fan().injectFault(slow);
    QVERIFY(pollNow());
    QTest::qWait(200);
    session->lab().unplugFan();
    QTRY_COMPARE(page(window()), int(TSVorlan::P_Init));

    // The identification of the next link is not glued onto that fragment.
    QVERIFY(session->lab().plugFan());
    child<QToolButton>(window(), "rescanTool")->click();
    QVERIFY(session->connectAndPoll());
    QTest::qWait(600);
    QVERIFY(session->watcher().shown().isEmpty());
    QVERIFY(session->port()->isOpen());
    QCOMPARE(page(window()), int(TSVorlan::P_Status));
    QCOMPARE(session->temperatureText(), kTemperatureAt40);
}

void TestDeviceLink::unplug_data()
{
    QTest::addColumn<QString>("faultText");
    QTest::addColumn<int>("waitMs"); // beyond the reply time-out then running

    QTest::newRow("identify") << "unplug:I"
                              << LabSession::quickTiming().firstIdentifyTimeoutMs + 500;
    QTest::newRow("poll") << "unplug:t" << 900;
}

void TestDeviceLink::unplug()
{
    QFETCH(QString, faultText);
    QFETCH(int, waitMs);

    session->link()->setTiming(LabSession::quickTiming());
    session->injectFault(faultText);
    QVERIFY(session->pressConnect());
    QTRY_VERIFY(!session->port()->isOpen());
    QCOMPARE(page(window()), int(TSVorlan::P_Init));
    // Quietly: no warning, not even once the reply time-out has passed.
    QTest::qWait(waitMs);
    QVERIFY2(session->watcher().shown().isEmpty(),
             qPrintable(session->watcher().shown().join('\n')));
    QCOMPARE(page(window()), int(TSVorlan::P_Init));
    QVERIFY(!session->lab().isFanPlugged());
    // The chart has the loss as a gap, which no line crosses.
    QCOMPARE(chartSeries().last().kind, StatusSeries::Disconnected);

    // Plugged in again, the fan is found and connects.
    QVERIFY(session->lab().plugFan());
    session->fan().clearReceived();
    child<QToolButton>(window(), "rescanTool")->click();
    QVERIFY(session->connectAndPoll());
    QCOMPARE(session->fan().receivedCommands(), QList<QByteArray>({"I", "t", "R", "r"}));
    QTRY_COMPARE(chartSeries().last().kind, StatusSeries::Reading);
    QVERIFY(!chartSeries().joinsPrevious(chartSeries().size() - 1));
}

void TestDeviceLink::connectionFailed_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason"); // %1: the port
    QTest::addColumn<QString>("fix");
    // The list still names the port, but the device has gone.
    QTest::newRow("unplugged") << "unplugged"
                               << "The port %1 is not there: the device has been unplugged."
                               << "Plug the device in and look for ports again.";
    // Another program has the port open.
    QTest::newRow("locked") << "locked"
                            << "The port %1 is locked by another program."
                            << "Close that program, then connect again.";
}

void TestDeviceLink::portListFollowsTheSystem()
{
    auto *ports = child<QComboBox>(window(), "portCombo");
    auto *hint = window()->findChild<QLabel *>(QStringLiteral("portHintLabel"));
    auto *connectButton = child<QCommandLinkButton>(window(), "connectButton");
    const QString port = session->lab().fanPortName();
    const int index = ports->findData(port);
    QVERIFY(index >= 0);
    // The entry says what the port is, not just its name.
    QVERIFY2(ports->itemText(index).contains(QLatin1String("Vorlan2 Fan Emulator")) &&
                 ports->itemText(index).contains(QLatin1String("VL2F-000417")),
             qPrintable(ports->itemText(index)));
    QVERIFY(
        ports->itemData(index, Qt::ToolTipRole).toString().contains(QLatin1String("Tessel Works")));
    QVERIFY(hint->isHidden());

    // Unplugged and plugged in again, without a click on rescan.
    QElapsedTimer clock;
    clock.start();
    session->lab().unplugFan();
    QTRY_VERIFY_WITH_TIMEOUT(ports->findData(port) < 0, 1500);
    if (ports->count() == 0) {
        QVERIFY(!hint->isHidden());
        QVERIFY(!connectButton->isEnabled());
    }
    QVERIFY(session->lab().plugFan());
    QTRY_VERIFY_WITH_TIMEOUT(ports->findData(port) >= 0, 1500);
    QVERIFY(hint->isHidden());
    QCOMPARE(ports->currentData().toString(), port);
    QVERIFY(connectButton->isEnabled());

    // Connected, the page is gone and so is the rescan.
    QVERIFY(session->connectAndPoll());
    session->lab().unplugFan();
    QTRY_COMPARE(page(window()), int(TSVorlan::P_Init));
    QCOMPARE(statusText(window()), QStringLiteral("Device disconnected"));
}

void TestDeviceLink::connectedAtAGlance()
{
    const QString port = session->lab().fanPortName();
    session->link()->setTiming(LabSession::quickTiming());
    QVERIFY(session->connectAndPoll());
    auto *linkLabel = window()->findChild<QLabel *>(QStringLiteral("linkLabel"));
    QCOMPARE(linkLabel->text(), QStringLiteral("Connected to ") + port);
    QVERIFY2(window()->windowTitle().contains(port), qPrintable(window()->windowTitle()));
    QVERIFY(!session->temperatureText().isEmpty());

    action(window(), "actionDisconnect")->trigger();
    QVERIFY(!session->port()->isOpen());
    QCOMPARE(page(window()), int(TSVorlan::P_Init));
    QCOMPARE(statusText(window()), QStringLiteral("Disconnected"));
    QCOMPARE(session->temperatureText(), QString());
    QCOMPARE(linkLabel->text(), QString());
    QCOMPARE(window()->windowTitle(), QStringLiteral("Vorlan2"));
    QVERIFY(!action(window(), "actionDisconnect")->isEnabled());
    // Nothing more goes to the device: the poll has stopped with the link.
    const int sent = session->fan().receivedCommands().size();
    QTest::qWait(LabSession::quickTiming().pollIntervalMs + 500);
    QCOMPARE(session->fan().receivedCommands().size(), sent);
    // And it connects again.
    QVERIFY(session->connectAndPoll());
}

void TestDeviceLink::connectionFailed()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    QFETCH(QString, fix);
    const QString port = session->lab().fanPortName();
    QSerialPort other(port);
    if (cause == QLatin1String("unplugged"))
        session->lab().unplugFan();
    else
        QVERIFY(other.open(QIODevice::ReadWrite));
    QVERIFY(session->pressConnect());
    QCOMPARE(statusText(window()), QStringLiteral("Connection failed: ") + reason.arg(port));
    QCOMPARE(page(window()), int(TSVorlan::P_Init));
    QVERIFY(!session->port()->isOpen());
    QCOMPARE(session->watcher().shown().size(), 1);
    const QString box = session->watcher().shown().first();
    QVERIFY2(box.startsWith(QStringLiteral("Connection failed|") + reason.arg(port) +
                            QStringLiteral("\n\n") + fix),
             qPrintable(box));
}

void TestDeviceLink::backAfterAnUpdate_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("status"); // %1: the port
    QTest::newRow("back after a moment") << "later"
                                         << "3.2Z"
                                         << "Firmware 3.2Z → 3.3Z";
    QTest::newRow("version before not known") << "later" << QString() << "Firmware unknown → 3.3Z";
    // Found by its serial number: the old name may belong to another device.
    QTest::newRow("back under another name") << "renamed"
                                             << "3.2Z"
                                             << "Firmware 3.2Z → 3.3Z";
    QTest::newRow("not back in time") << "never"
                                      << "3.2Z"
                                      << "The fan did not come back on %1";
}

// After the updater has started the new firmware, the window goes back to
// the fan by itself and shows what changed.
void TestDeviceLink::backAfterAnUpdate()
{
    QFETCH(QString, how);
    QFETCH(QString, before);
    QFETCH(QString, status);
    const QString port = session->lab().fanPortName();
    session->lab().unplugFan();
    session->fan().setFirmwareVersion(QStringLiteral("3.3Z"));
    TSVorlan::UpdateOrigin origin{port, QString(), before};
    if (how == QLatin1String("renamed")) {
        origin.port = QStringLiteral("ttyACM77");
        origin.serialNumber = session->fan().serialNumber();
    }
    window()->reconnectAfterUpdate(origin, 2000);
    QCOMPARE(statusText(window()), QStringLiteral("Waiting for the fan on %1…").arg(origin.port));
    QTest::qWait(400);
    QCOMPARE(page(window()), int(TSVorlan::P_Init));
    if (how != QLatin1String("never"))
        QVERIFY(session->lab().plugFan());

    QVERIFY(
        LabSession::waitFor([&] { return statusText(window()) == status.arg(origin.port); }, 4000));
    if (how == QLatin1String("never")) {
        QVERIFY(session->watcher().waitShown(1));
        const QString box = session->watcher().shown().constFirst();
        QVERIFY2(box.startsWith(QStringLiteral("Firmware Update|The fan did not come back on %1 "
                                               "within 2 seconds")
                                    .arg(port)),
                 qPrintable(box));
        QVERIFY2(box.contains(QLatin1String("press Connect")) &&
                     box.contains(QLatin1String("--dfu")),
                 qPrintable(box));
        QCOMPARE(page(window()), int(TSVorlan::P_Init));
        return;
    }
    QCOMPARE(page(window()), int(TSVorlan::P_Status));
    QVERIFY(session->port()->isOpen());
    QCOMPARE(session->port()->portName(), port);
    QVERIFY(session->watcher().shown().isEmpty());
}

QTEST_MAIN(TestDeviceLink)
#include "tst_devicelink.moc"
