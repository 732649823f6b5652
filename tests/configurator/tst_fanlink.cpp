/*
 * Drives a FanLink through opening, polling, curve transfers, factory reset and loss of the link,
 * and checks both the signals it emits and the command lines the emulated fan received. Each test
 * function, and each data row, gets a new lab and a new link from init(), so commands, faults and
 * curves do not carry over. Most tests first call connectIdle(), attach their signal spies, start
 * one transfer and then wait on the event loop, because the link does its work there after the
 * starting call has returned. Timing matters too: several waits are chosen against the link's
 * reply time-out and poll interval.
 */
#include "devicelab.h"
#include "fanfault.h"
#include "fanlink.h"
#include "fanrecordstore.h"
#include "splinecurve.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

// The fan link engine alone, without a window, against the lab's emulated fan
// through the real serial port.

namespace {
// Four points, so a full read reports progress 1 to 4. The curve differs from kWrittenCurve in
// length and values, so a read after a write cannot pass on the old curve.
const QVector<CurvePoint> kStoredCurve = {{0, 400}, {20, 1500}, {50, 3000}, {100, 5200}};
const QVector<CurvePoint> kWrittenCurve = {
    {5, 700}, {30, 2000}, {60, 3900}, {80, 4400}, {100, 6100}};
// Polling this often, a test sees it go on (or stop) without sitting out 2 s.
constexpr int kQuickPollMs = 300;

// Only the poll interval changes; the time-outs keep the defaults that productTiming() pins down.
FanLink::Timing quickPolling()
{
    FanLink::Timing timing;
    timing.pollIntervalMs = kQuickPollMs;
    return timing;
}

// Turns fault text into a FanFault. Text that does not parse ends the whole run through qFatal(),
// so a mistyped row cannot go on as a test without its fault.
FanFault fault(const QString &text)
{
    QString error;
    const FanFault parsed = FanFault::parse(text, &error);
    if (!error.isEmpty())
        qFatal("bad fault %s: %s", qPrintable(text), qPrintable(error));
    return parsed;
}
} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the one of the
// same name. The helpers stand outside the slots section, so they are not run as tests.
class TestFanLink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void productTiming();
    void firmwareVerdict_data();
    void firmwareVerdict();
    void identification_data();
    void identification();
    void statusPoll();
    void readCurve();
    void writeCurve();
    void factoryReset_data();
    void factoryReset();
    void linkLoss_data();
    void linkLoss();
    void openFails();
    void openListed();

private:
    // Opens the link to the fan and waits until it is idle.
    bool connectIdle();
    // Starts the named transfer and returns whether the link accepted it, without waiting for the
    // end. "read" and "reset" are recognised; any other text starts a write.
    bool startTransfer(const QString &transfer);

    // The lab is declared before the link, so the link is destroyed first even without cleanup(),
    // while the fan's port still exists.
    QScopedPointer<DeviceLab> lab;
    QScopedPointer<FanLink> link;
};

// Puts the fan into a known state before every row. Flags start at 1 and startTransfer() writes 2,
// which lets writeCurve() tell that the flags reached the device.
void TestFanLink::init()
{
    lab.reset(new DeviceLab);
    QVERIFY2(lab->isValid(), qPrintable(lab->errorString()));
    // With no latency and no erase time set on the fan, the delays a test measures come mainly
    // from the link's own timers.
    lab->fan().setLatencyMicros(0, 0);
    lab->fan().setFlashEraseMicros(0);
    lab->fan().setDutyPercent(40);
    lab->fan().setCurve(kStoredCurve);
    lab->fan().setFlags(1);
    link.reset(new FanLink);
}

// The link goes first, so it never outlives the port it has open.
void TestFanLink::cleanup()
{
    link.reset();
    lab.reset();
}

// A successful open() is only the start: the link is still connecting and becomes idle once the
// fan has identified itself. The wait runs the event loop for up to 3 s, and the result is false
// if the link settles elsewhere, as it does with firmware 1.9Z.
bool TestFanLink::connectIdle()
{
    if (!link->open(lab->fanPortName()))
        return false;
    return QTest::qWaitFor([this] { return link->state() == FanLink::S_Idle; }, 3000);
}

bool TestFanLink::startTransfer(const QString &transfer)
{
    if (transfer == QLatin1String("read"))
        return link->readCurve();
    if (transfer == QLatin1String("reset"))
        return link->factoryReset();
    bool ok = false;
    QString error;
    const QVector<SplineCoefficients> segments = computeSpline(kWrittenCurve, &ok, &error);
    // If no spline could be computed, the write is not started and the caller sees false, just as
    // when the link refuses.
    return ok && link->writeCurve(kWrittenCurve, segments, 2);
}

void TestFanLink::productTiming()
{
    // Tests shorten the waits; the product runs on these.
    const FanLink::Timing timing = link->timing();
    // The numbers are written out here, so changing a default fails this test. linkLoss() also
    // leans on the 500 ms reply time-out for its lower bound of 450 ms.
    QCOMPARE(timing.firstIdentifyTimeoutMs, 2000);
    QCOMPARE(timing.replyTimeoutMs, 500);
    QCOMPARE(timing.slowReplyTimeoutMs, 10000);
    QCOMPARE(timing.pollIntervalMs, 2000);
}

void TestFanLink::firmwareVerdict_data()
{
    QTest::addColumn<QVersionNumber>("version");
    QTest::addColumn<FanLink::FirmwareVerdict>("verdict");

    using V = FanLink::FirmwareVerdict;
    // A null version is not the same as 0.0: it has a verdict of its own, while 0.0 counts as too
    // old.
    QTest::newRow("none") << QVersionNumber() << V::NoVersion;
    QTest::newRow("0.0") << QVersionNumber(0, 0) << V::TooOld;
    QTest::newRow("1.9") << QVersionNumber(1, 9) << V::TooOld;
    QTest::newRow("2.0") << QVersionNumber(2, 0) << V::Supported;
    QTest::newRow("3.0") << QVersionNumber(3, 0) << V::Supported;
    QTest::newRow("3.1") << QVersionNumber(3, 1) << V::UpdateOffered;
    QTest::newRow("3.2") << QVersionNumber(3, 2) << V::FactoryResetAvailable;
    // Versions compare by number. Compared as text, "10.0" would sort before "2.0" and come out as
    // too old.
    QTest::newRow("10.0") << QVersionNumber(10, 0) << V::FactoryResetAvailable;
}

void TestFanLink::firmwareVerdict()
{
    QFETCH(QVersionNumber, version);
    QFETCH(FanLink::FirmwareVerdict, verdict);
    QCOMPARE(FanLink::firmwareVerdict(version), verdict);
}

void TestFanLink::identification_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<FanLink::State>("settled");

    // A firmware that reports no version still reaches idle; only the version known to be too old
    // holds the link in S_Connecting.
    QTest::newRow("3.2Z") << "3.2Z" << FanLink::S_Idle;
    QTest::newRow("3.1Z") << "3.1Z" << FanLink::S_Idle;
    QTest::newRow("no version") << "" << FanLink::S_Idle;
    // Nothing more is sent to a firmware the link cannot work with.
    QTest::newRow("1.9Z") << "1.9Z" << FanLink::S_Connecting;
}

void TestFanLink::identification()
{
    QFETCH(QString, firmware);
    QFETCH(FanLink::State, settled);

    lab->fan().setFirmwareVersion(firmware);
    QSignalSpy identified(link.data(), &FanLink::identified);
    QVERIFY(link->open(lab->fanPortName()));
    // No event loop has run since open(), so the reply cannot have been handled yet.
    QCOMPARE(link->state(), FanLink::S_Connecting);
    QVERIFY(identified.wait(3000));
    const auto id = identified.constFirst().constFirst().value<FanProtocol::Identification>();
    QCOMPARE(id.versionText, firmware);
    QCOMPARE(id.text, QString::fromLatin1(lab->fan().identification()));
    QCOMPARE(link->identification().text, id.text);
    QCOMPARE(link->state(), settled);
    // Longer than the 500 ms reply time-out, so a follow-up command or a retry would show up in
    // the list below. The lone "I" proves that identification starts neither a transfer nor
    // polling.
    QTest::qWait(600);
    QCOMPARE(lab->fan().receivedCommands(), QList<QByteArray>{"I"});
    QVERIFY(link->isOpen());
}

// A single poll has to yield all three readings before the link is idle again. The second half
// then checks the timer that repeats the poll.
void TestFanLink::statusPoll()
{
    QVERIFY(connectIdle());
    QSignalSpy maxSpeed(link.data(), &FanLink::maxSpeedRead);
    QSignalSpy currentSpeed(link.data(), &FanLink::currentSpeedRead);
    QSignalSpy board(link.data(), &FanLink::boardStatusRead);
    QVERIFY(link->pollStatus());
    QCOMPARE(link->state(), FanLink::S_ReadStatus);
    QTRY_COMPARE(link->state(), FanLink::S_Idle);
    QCOMPARE(maxSpeed.size(), 1);
    QCOMPARE(maxSpeed.constFirst().constFirst().toUInt(), quint32(lab->fan().maximumSpeed()));
    QCOMPARE(currentSpeed.size(), 1);
    QCOMPARE(currentSpeed.constFirst().constFirst().toUInt(), quint32(lab->fan().currentSpeed()));
    QCOMPARE(board.size(), 1);
    const auto status = board.constFirst().constFirst().value<FanProtocol::BoardStatus>();
    QCOMPARE(status.degrees, quint32(lab->fan().temperature()));
    QCOMPARE(status.millivolts, quint32(lab->fan().supplyMillivolts()));

    // Polling goes on by itself, and stops when told.
    link->setTiming(quickPolling());
    link->startPolling();
    QVERIFY(link->isPolling());
    // The count of 3 is the manual poll above plus two automatic ones. The limit is 1300 ms, too
    // short for two polls at the default interval of 2 s, so this also shows that the new timing
    // is in force.
    QTRY_COMPARE_WITH_TIMEOUT(maxSpeed.size(), 3, kQuickPollMs + 1000);
    link->stopPolling();
    // Each status poll sends one "t" line, so counting those counts polls. The 500 ms wait below
    // exceeds one 300 ms interval, enough for a timer still running to add another.
    const int polls = lab->fan().receivedCommands().count("t");
    QTest::qWait(kQuickPollMs + 200);
    QCOMPARE(lab->fan().receivedCommands().count("t"), polls);
}

void TestFanLink::readCurve()
{
    QVERIFY(connectIdle());
    QList<int> progress;
    QVector<CurvePoint> streamed;
    // Progress carries a running count that starts at 1, together with the point just received.
    // The points gathered here must add up to the same curve that curveRead delivers as a whole.
    connect(link.data(), &FanLink::readProgress, this, [&](int received, const CurvePoint &point) {
        progress.append(received);
        streamed.append(point);
    });
    QSignalSpy started(link.data(), &FanLink::readStarted);
    QSignalSpy flags(link.data(), &FanLink::flagsRead);
    QSignalSpy done(link.data(), &FanLink::curveRead);
    QVERIFY(link->readCurve());
    QVERIFY(done.wait(3000));
    QCOMPARE(started.size(), 1);
    // Reading the curve also fetches the flags. They arrive twice, in flagsRead and as the second
    // argument of curveRead, and both must be the 1 set in init().
    QCOMPARE(flags.constFirst().constFirst().toInt(), 1);
    QCOMPARE(done.constFirst().at(0).value<QVector<CurvePoint>>(), kStoredCurve);
    QCOMPARE(done.constFirst().at(1).toInt(), 1);
    QCOMPARE(progress, (QList<int>{1, 2, 3, 4}));
    QCOMPARE(streamed, kStoredCurve);
    QCOMPARE(link->state(), FanLink::S_Idle);
}

// Writes five points, tries to break in at every progress step, then reads the curve back through
// the same link to see that the fan holds the new points and flags.
void TestFanLink::writeCurve()
{
    QVERIFY(connectIdle());
    QList<int> done;
    QList<int> totals;
    QList<bool> pollsTaken;
    connect(link.data(), &FanLink::writeProgress, this, [&](int d, int total) {
        done.append(d);
        totals.append(total);
        // Nothing may take the link over while the device holds half a curve.
        pollsTaken.append(link->pollStatus() || link->readCurve() || link->factoryReset());
    });
    QSignalSpy written(link.data(), &FanLink::curveWritten);
    QVERIFY(startTransfer(QStringLiteral("write")));
    QVERIFY(link->isBusyWriting());
    QVERIFY(written.wait(3000));
    QCOMPARE(done, (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(totals, (QList<int>{5, 5, 5, 5, 5}));
    QCOMPARE(pollsTaken, (QList<bool>{false, false, false, false, false}));
    QVERIFY(!link->isBusyWriting());
    QCOMPARE(lab->fan().flags(), 2);

    QSignalSpy read(link.data(), &FanLink::curveRead);
    QVERIFY(link->readCurve());
    QVERIFY(read.wait(3000));
    QCOMPARE(read.constFirst().at(0).value<QVector<CurvePoint>>(), kWrittenCurve);
    QCOMPARE(read.constFirst().at(1).toInt(), 2);
}

void TestFanLink::factoryReset_data()
{
    QTest::addColumn<QString>("faultText");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("confirmed");

    QTest::newRow("confirmed") << QString() << QByteArray() << true;
    // The injected bytes hold the line E0000, whose code differs from the 7305 of the reset
    // command, so the reset must not count as confirmed.
    QTest::newRow("reply with another code") << "letter:E" << QByteArray("E0000\nX") << false;
}

void TestFanLink::factoryReset()
{
    QFETCH(QString, faultText);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, confirmed);

    QVERIFY(connectIdle());
    if (!faultText.isEmpty()) {
        FanFault f = fault(faultText);
        // The bytes are set on the parsed fault directly, as the fault text names only the kind
        // and the letter.
        f.bytes = bytes;
        lab->fan().injectFault(f);
    }
    QSignalSpy finished(link.data(), &FanLink::factoryResetFinished);
    QVERIFY(startTransfer(QStringLiteral("reset")));
    QCOMPARE(link->state(), FanLink::S_FactRst);
    QVERIFY(finished.wait(3000));
    // An unconfirmed reset still finishes and returns the link to idle; it is not treated as a
    // lost link.
    QCOMPARE(finished.constFirst().constFirst().toBool(), confirmed);
    QCOMPARE(link->state(), FanLink::S_Idle);

    QSignalSpy read(link.data(), &FanLink::curveRead);
    QVERIFY(link->readCurve());
    QVERIFY(read.wait(3000));
    // The device did erase its curve; only its reply differed.
    QCOMPARE(read.constFirst().at(0).value<QVector<CurvePoint>>(), FanRecordStore::factoryCurve());
}

// The incomplete column is true where the link is lost at a record (K) or at the end of the
// records (A), when the fan may hold part of a curve. A loss at the flags of a write, during a
// read or at a reset leaves no half-written curve.
void TestFanLink::linkLoss_data()
{
    QTest::addColumn<QString>("faultText");
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<bool>("unplugged"); // else silent
    QTest::addColumn<bool>("incomplete");

    QTest::newRow("silent at k") << "noreply:k@2"
                                 << "read" << false << false;
    QTest::newRow("silent at L of a write") << "noreply:L"
                                            << "write" << false << false;
    QTest::newRow("silent at K") << "noreply:K@1"
                                 << "write" << false << true;
    // A reply of the wrong kind does arrive here, yet the link must go on waiting and report the
    // device as silent once the time-out has passed.
    QTest::newRow("wrong letter for A") << "letter:A=X"
                                        << "write" << false << true;
    QTest::newRow("unplug at L of a write") << "unplug:L"
                                            << "write" << true << false;
    QTest::newRow("unplug at K") << "unplug:K@2"
                                 << "write" << true << true;
    QTest::newRow("unplug at E") << "unplug:E"
                                 << "reset" << true << false;
}

// Loses the link in the middle of a transfer and checks the single notice that follows, the state
// left behind, and that the same object can connect again.
void TestFanLink::linkLoss()
{
    QFETCH(QString, faultText);
    QFETCH(QString, transfer);
    QFETCH(bool, unplugged);
    QFETCH(bool, incomplete);

    QVERIFY(connectIdle());
    link->startPolling();
    // Starting to poll may have put a status poll under way. The fault and the transfer come only
    // after the link is idle, so neither meets that poll.
    QTRY_COMPARE(link->state(), FanLink::S_Idle);
    lab->fan().injectFault(fault(faultText));
    QSignalSpy silent(link.data(), &FanLink::notResponding);
    QSignalSpy gone(link.data(), &FanLink::disconnected);
    QList<bool> openWhenHeard;
    // Records whether the port is still open at the moment of the signal. The link must have
    // closed it before telling anyone, so that a listener may reconnect at once.
    const auto heard = [&] { openWhenHeard.append(link->isOpen()); };
    connect(link.data(), &FanLink::notResponding, this, heard);
    connect(link.data(), &FanLink::disconnected, this, heard);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(startTransfer(transfer));
    QSignalSpy &expected = unplugged ? gone : silent;
    QVERIFY(expected.wait(3000));
    // Silence shows only after the 500 ms reply time-out, with 50 ms of slack allowed here. An
    // unplugged device has no such lower bound.
    if (!unplugged)
        QVERIFY2(clock.elapsed() >= 450, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(expected.constFirst().constFirst().toBool(), incomplete);
    QCOMPARE(openWhenHeard, QList<bool>{false});
    QCOMPARE(link->state(), FanLink::S_NotConnected);
    QVERIFY(!link->isPolling());
    // Quiet from here on: no poll to a link that is gone (its timer has
    // stopped, above), and past a reply time-out no second notice.
    QTest::qWait(link->timing().replyTimeoutMs + 200);
    // Adding both spies also catches a second notice of the other kind, such as disconnected
    // following notResponding.
    QCOMPARE(silent.size() + gone.size(), 1);

    // The same link object connects again and works.
    if (unplugged)
        QVERIFY(lab->plugFan());
    // A fault left in place could strike the new connection, and a broken write may have changed
    // the curve, so both are put back before reading.
    lab->fan().clearFaults();
    lab->fan().setCurve(kStoredCurve);
    QVERIFY(connectIdle());
    QSignalSpy read(link.data(), &FanLink::curveRead);
    QVERIFY(link->readCurve());
    QVERIFY(read.wait(3000));
    QCOMPARE(read.constFirst().at(0).value<QVector<CurvePoint>>(), kStoredCurve);
}

void TestFanLink::openFails()
{
    QString error;
    // Starts at a value other than the expected NoError, so the check below proves that open()
    // sets the code. For an unknown name, the explanation is in the error text alone.
    QSerialPort::SerialPortError portError = QSerialPort::UnknownError;
    QVERIFY(!link->open(QStringLiteral("ttyNOSUCH9"), &error, &portError));
    QVERIFY(error.contains(QLatin1String("ttyNOSUCH9")));
    QCOMPARE(portError, QSerialPort::NoError);
    QCOMPARE(link->state(), FanLink::S_NotConnected);
    QVERIFY(!link->isOpen());
    // Nothing was sent on the fan's port either.
    QVERIFY(lab->fan().receivedCommands().isEmpty());
}

// A port just listed is opened at its location, with the same line and the
// same first request; one gone since the listing fails as a vanished device.
void TestFanLink::openListed()
{
    QSignalSpy identified(link.data(), &FanLink::identified);
    QVERIFY(link->openListed(QStringLiteral("/dev/") + lab->fanPortName()));
    // The link was given a location under /dev/, but reports the bare port name.
    QCOMPARE(link->portName(), lab->fanPortName());
    QVERIFY(identified.wait(3000));
    QCOMPARE(link->state(), FanLink::S_Idle);
    QCOMPARE(lab->fan().receivedCommands(), QList<QByteArray>{"I"});

    QString error;
    QSerialPort::SerialPortError portError = QSerialPort::NoError;
    // The link is still open from the first half. The failed attempt must leave it closed, not
    // connected to the earlier port.
    QVERIFY(!link->openListed(QStringLiteral("/dev/ttyNOSUCH9"), &error, &portError));
    QVERIFY2(error.contains(QLatin1String("ttyNOSUCH9")), qPrintable(error));
    QCOMPARE(portError, QSerialPort::DeviceNotFoundError);
    QCOMPARE(link->state(), FanLink::S_NotConnected);
    QVERIFY(!link->isOpen());
}

// Runs on a QCoreApplication, which gives the serial port and the timers an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestFanLink)
#include "tst_fanlink.moc"
