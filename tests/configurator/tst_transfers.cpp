#include "curveovershoot.h"
#include "fanprotocol.h"
#include "labsession.h"
#include "mainwindowfixture.h"
#include "splinecurve.h"
#include "vorlan2resources.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPort>
#include <QSignalSpy>
#include <QStatusBar>
#include <QtTest>

using namespace MainWindowView;

namespace {
const QString kNotResponding = QStringLiteral("Vorlan2|The device is not responding");
const QString kIncompleteCurve =
    QStringLiteral("The device may hold an incomplete curve: write it again");
const QString kInvalidRecord =
    QStringLiteral("Read Config|Device does not respond - invalid data received");
const QString kResetDone = QStringLiteral("Factory reset has been performed.");
const QString kResetUnconfirmed =
    QStringLiteral("Factory Reset|The device did not confirm the factory reset");
const QString kResetQuestion =
    QStringLiteral("Factory Reset|Perform a factory reset?\nThis will erase all the device "
                   "configuration and restore the factory defaults.");

// Ten points, so that record indexes reach "09" and the end of the read is "k0a".
const QVector<CurvePoint> kStoredCurve = {{0, 400},   {10, 900},  {20, 1500}, {30, 2100},
                                          {40, 2600}, {50, 3000}, {60, 3300}, {70, 3500},
                                          {85, 3800}, {100, 4000}};
const QVector<CurvePoint> kFactoryCurve = {{10, 1274}, {13, 1380}, {25, 1720}, {50, 6000}};

QVector<CurvePoint> curveOf(int count)
{
    QVector<CurvePoint> points;
    for (int i = 0; i < count; ++i)
        points.append({i * 100 / (count - 1), 300 + 17 * i * i});
    return points;
}

// The records of a write of these points, as the protocol codec formats them.
QList<QByteArray> wireRecords(const QVector<CurvePoint> &sorted)
{
    bool ok = false;
    const QVector<SplineCoefficients> spline = computeSpline(sorted, &ok);
    QList<QByteArray> records;
    for (int i = 0; ok && i < spline.size(); ++i)
        records << FanProtocol::writeRecordCommand(i, sorted.at(i).duty, spline.at(i));
    return records;
}

// Everything a complete write sends: the flags, "W", the records and "A".
QByteArray writeBytes(int flags, const QList<QByteArray> &records)
{
    QByteArray bytes = "L" + QByteArray::number(flags) + "\nW\n";
    for (const QByteArray &record : records)
        bytes += record + '\n';
    return bytes + "A\n";
}

QVector<CurvePoint> sortedByDuty(QVector<CurvePoint> points)
{
    std::sort(points.begin(), points.end(),
              [](const CurvePoint &a, const CurvePoint &b) { return a.duty < b.duty; });
    return points;
}
} // namespace

// Reading, writing and resetting the emulated fan's curve from the main
// window, and the transfers' refusals, time-outs and bad replies.
class TestTransfers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initVorlan2Resources(); }
    void init()
    {
        session.reset(new LabSession);
        session->fan().setCurve(kStoredCurve);
        QString why;
        QVERIFY2(session->start(&why), qPrintable(why));
    }
    void cleanup() { session.reset(); }

    void readCurve_data();
    void readCurve();
    void writeCurve_data();
    void writeCurve();
    void writeKeepsItsCurve();
    void lineNoiseDuringWrite_data();
    void lineNoiseDuringWrite();
    void busyRefusals_data();
    void busyRefusals();
    void writeCannotBeAbandoned_data();
    void writeCannotBeAbandoned();
    void factoryReset_data();
    void factoryReset();
    void badRecords_data();
    void badRecords();
    void readNeverPassesRecordLimit();
    void replyTimeouts_data();
    void replyTimeouts();
    void unplug_data();
    void unplug();
    void unsavedPointsMeetTheDevice_data();
    void unsavedPointsMeetTheDevice();
    void overshootIsAskedAbout_data();
    void overshootIsAskedAbout();

private:
    TSVorlan *window() const { return session->window(); }
    QCheckBox *check(const char *name) const { return child<QCheckBox>(window(), name); }
    QAbstractButton *button(const char *name) const
    {
        return child<QAbstractButton>(window(), name);
    }
    // Connected, on the configuration page, with the stored curve read.
    bool openConfigPage()
    {
        return session->connectAndPoll() && session->openConfig() &&
               tablePoints(window()) == kStoredCurve;
    }
    // Answers the next notice, checking that it closes itself after 5 s.
    void expectNotice(bool *autoClosing)
    {
        session->watcher().queue([autoClosing](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            *autoClosing = w->inherits("QAutoCloseMessageBox") && box->defaultButton() &&
                           box->defaultButton()->text().endsWith(QLatin1String(" (5)"));
            if (box && box->defaultButton())
                box->defaultButton()->click();
        });
    }
    // Starts a transfer as the user would; the status bar keeps the last
    // transfer's message only when asked to.
    void start(const QString &what, bool keepStatus = false)
    {
        if (!keepStatus)
            window()->statusBar()->clearMessage();
        if (what == QLatin1String("config"))
            action(window(), "actionConfig")->trigger();
        else if (what == QLatin1String("read"))
            button("cfgReadButton")->click();
        else if (what == QLatin1String("write"))
            button("cfgWriteButton")->click();
        else if (what == QLatin1String("reset"))
            action(window(), "actionFactory_Reset")->trigger();
        else
            QFAIL(qPrintable(what));
    }
    // The first letter of every command line the fan received, in order.
    QByteArray commandLetters() const
    {
        QByteArray letters;
        for (const QByteArray &command : session->fan().receivedCommands())
            letters += command.left(1);
        return letters;
    }

    QScopedPointer<LabSession> session;
};

void TestTransfers::readCurve_data()
{
    QTest::addColumn<QVector<CurvePoint>>("stored");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QVector<CurvePoint>>("table");

    const QVector<CurvePoint> full = curveOf(27);
    QTest::newRow("27 points, both flags") << full << 3 << full;
    QTest::newRow("2 points, reverse polarity") << QVector<CurvePoint>{{5, 700}, {95, 2500}} << 1
                                                << QVector<CurvePoint>{{5, 700}, {95, 2500}};
    QTest::newRow("factory curve, manual override") << kFactoryCurve << 2 << kFactoryCurve;
}

void TestTransfers::readCurve()
{
    QFETCH(QVector<CurvePoint>, stored);
    QFETCH(int, flags);
    QFETCH(QVector<CurvePoint>, table);

    session->fan().setCurve(stored);
    session->fan().setFlags(flags);
    // What the user had in the table is replaced by the device's curve, once
    // the user agrees.
    enterPoints(window(), {{1, 11}, {2, 22}, {3, 33}, {4, 44}});
    check("cfgPolCheck")->setChecked(!(flags & 1));
    check("cfgManualCheck")->setChecked(!(flags & 2));
    QVERIFY(session->connectAndPoll());
    session->fan().clearReceived();

    session->watcher().queueButton(QMessageBox::Yes);
    QVERIFY(session->openConfig());
    QCOMPARE(session->watcher().shown(),
             QStringList{QStringLiteral("Config|Discard the changes to the curve?")});
    session->watcher().clearShown();
    QCOMPARE(page(window()), int(TSVorlan::P_Config));
    QCOMPARE(tablePoints(window()), table);
    QCOMPARE(check("cfgPolCheck")->isChecked(), bool(flags & 1));
    QCOMPARE(check("cfgManualCheck")->isChecked(), bool(flags & 2));
    QList<QByteArray> expected{"L"};
    for (int i = 0; i <= stored.size(); ++i)
        expected << FanProtocol::readRecordCommand(i);
    QCOMPARE(session->fan().receivedCommands(), expected);

    // The read button reads again; the status poll stays off on this page.
    session->fan().setCurve(kFactoryCurve);
    session->fan().clearReceived();
    start(QStringLiteral("read"));
    QVERIFY(session->waitStatus(QStringLiteral("Config read")));
    QCOMPARE(tablePoints(window()), kFactoryCurve);
    QCOMPARE(session->fan().receivedCommands(),
             QList<QByteArray>({"L", "k00", "k01", "k02", "k03", "k04"}));
    QVERIFY(session->watcher().shown().isEmpty());
    // Repaints held back during the read are done by the time it is over.
    QVERIFY(child<QTableView>(window(), "curveTable")->updatesEnabled());
}

void TestTransfers::writeCurve_data()
{
    QTest::addColumn<QVector<CurvePoint>>("points"); // in table order
    QTest::addColumn<int>("flags");
    QTest::addColumn<QList<QByteArray>>("records");

    const QList<QByteArray> twoPoints = {"K00;0;0.000000;0.000000;0.900000;-0.006000",
                                         "K01;100;3000.000000;0.000000;-0.900000;0.000000"};
    QTest::newRow("2 points") << QVector<CurvePoint>{{0, 0}, {100, 3000}} << 0 << twoPoints;
    QTest::newRow("2 points, table order reversed, both flags")
        << QVector<CurvePoint>{{100, 3000}, {0, 0}} << 3 << twoPoints;
    // Rounding leaves tiny negative terms: they keep their sign on the wire,
    // as fixed-point formatting gives them.
    QTest::newRow("rounding residues")
        << QVector<CurvePoint>{{0, 500}, {50, 1500}, {100, 2500}} << 1
        << QList<QByteArray>{"K00;0;500.000000;0.000000;0.600000;-0.004000",
                             "K01;50;1500.000000;30.000000;-0.000000;-0.004000",
                             "K02;100;2500.000000;0.000000;-0.600000;0.000000"};
    QTest::newRow("falling curve")
        << QVector<CurvePoint>{{42, 4600}, {95, 4500}} << 0
        << QList<QByteArray>{"K00;42;4600.000000;-0.000000;-0.106800;0.001343",
                             "K01;95;4500.000000;0.000000;0.106800;0.000000"};
    const QVector<CurvePoint> full = curveOf(27);
    QVector<CurvePoint> shuffled = full;
    std::reverse(shuffled.begin() + 5, shuffled.end() - 3);
    QTest::newRow("27 points, shuffled") << shuffled << 2 << wireRecords(full);
}

void TestTransfers::writeCurve()
{
    QFETCH(QVector<CurvePoint>, points);
    QFETCH(int, flags);
    QFETCH(QList<QByteArray>, records);

    QVERIFY(openConfigPage());
    enterPoints(window(), points);
    check("cfgPolCheck")->setChecked(flags & 1);
    check("cfgManualCheck")->setChecked(flags & 2);
    session->fan().clearReceived();

    start(QStringLiteral("write"));
    QVERIFY(session->waitStatus(QStringLiteral("Config written")));
    QCOMPARE(session->fan().receivedBytes(), writeBytes(flags, records));

    // The device holds exactly what was sent.
    QList<QByteArray> stored;
    for (const FanRecord &record : session->fan().storedRecords())
        stored << 'K' + record.text;
    QCOMPARE(stored, records);
    QCOMPARE(session->fan().flags(), flags);
    QCOMPARE(tablePoints(window()), points); // the table keeps its own order
    QVERIFY(session->watcher().shown().isEmpty());

    // Read back, the table holds the points sorted by duty.
    start(QStringLiteral("read"));
    QVERIFY(session->waitStatus(QStringLiteral("Config read")));
    QCOMPARE(tablePoints(window()), sortedByDuty(points));
    QCOMPARE(check("cfgPolCheck")->isChecked(), bool(flags & 1));
    QCOMPARE(check("cfgManualCheck")->isChecked(), bool(flags & 2));
}

void TestTransfers::writeKeepsItsCurve()
{
    const QVector<CurvePoint> first = curveOf(6);
    const QVector<CurvePoint> second = {{0, 100}, {50, 200}, {100, 300}};
    QVERIFY(openConfigPage());
    // A slow erase holds the write at "W" (its reply may take up to 10 s).
    session->fan().setFlashEraseMicros(800000);
    enterPoints(window(), first);
    session->fan().clearReceived();
    start(QStringLiteral("write"));
    QVERIFY(session->waitCommands(2));
    QCOMPARE(session->fan().receivedCommands(), QList<QByteArray>({"L0", "W"}));

    // Meanwhile the user edits the table, previews it and tries another write,
    // which waits for this one.
    enterPoints(window(), second);
    button("previewButton")->click();
    QVERIFY(!button("cfgWriteButton")->isEnabled());
    button("cfgWriteButton")->click();

    QVERIFY(session->waitStatus(QStringLiteral("Config written"), 5000));
    QCOMPARE(session->fan().receivedBytes(), writeBytes(0, wireRecords(first)));
    QCOMPARE(session->fan().storedRecords().size(), first.size());
    QCOMPARE(session->watcher().shown(), QStringList());
    QVERIFY(button("cfgWriteButton")->isEnabled());
}

void TestTransfers::lineNoiseDuringWrite_data()
{
    QTest::addColumn<QByteArray>("noise"); // a line ahead of the second record's reply

    QTest::newRow("A") << QByteArray("A\n");
    QTest::newRow("W") << QByteArray("W\n");
    QTest::newRow("L") << QByteArray("L0\n");
    QTest::newRow("factory reset confirmation") << QByteArray("E7305\n");
    QTest::newRow("identification") << QByteArray("Ifw 1.9Z\n");
}

// Lines that start with a reply letter but answer nothing that was sent leave
// the write alone: it goes on record by record and ends with the device's "A".
void TestTransfers::lineNoiseDuringWrite()
{
    QFETCH(QByteArray, noise);

    const QVector<CurvePoint> points = curveOf(5);
    QVERIFY(openConfigPage());
    enterPoints(window(), points);
    session->injectFault(QStringLiteral("garbage:K@1"), noise);
    session->fan().clearReceived();
    start(QStringLiteral("write"));
    // Replies are read only once the event loop runs again: nothing is missed.
    QSignalSpy messages(window()->statusBar(), &QStatusBar::messageChanged);
    QVERIFY(session->waitStatus(QStringLiteral("Config written")));
    QTest::qWait(100);

    QCOMPARE(session->fan().receivedBytes(), writeBytes(0, wireRecords(points)));
    QCOMPARE(session->fan().storedRecords().size(), points.size());
    // Progress in record order, then the result once, at the end. Progress
    // texts are paced (the status bar paints each one at once), so records
    // that came within one interval show only the latest.
    QStringList said;
    for (const QList<QVariant> &m : qAsConst(messages))
        said << m.at(0).toString();
    QVERIFY(!said.isEmpty());
    QCOMPARE(said.constLast(), QStringLiteral("Config written"));
    QCOMPARE(said.count(QStringLiteral("Config written")), 1);
    int lastDone = 0;
    for (int i = 0; i + 1 < said.size(); ++i) {
        const QRegularExpression progress(
            QStringLiteral("^Writing curve… (\\d+)/%1$").arg(points.size()));
        const QRegularExpressionMatch match = progress.match(said.at(i));
        QVERIFY2(match.hasMatch(), qPrintable(said.at(i)));
        QVERIFY2(match.captured(1).toInt() > lastDone, qPrintable(said.join(", ")));
        lastDone = match.captured(1).toInt();
    }
    QCOMPARE(tablePoints(window()), points);
    QVERIFY(session->watcher().shown().isEmpty());
}

void TestTransfers::busyRefusals_data()
{
    QTest::addColumn<QString>("hold"); // a fault that keeps the transfer going
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<int>("sent"); // commands out when the slow reply is awaited
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("progress"); // the status bar while the slow reply is awaited
    QTest::addColumn<QString>("done");

    const QString writing =
        QStringLiteral("Writing curve… %1/") + QString::number(kStoredCurve.size());
    QTest::newRow("read while reading") << "late:k@2=300000"
                                        << "read" << 4 << "read"
                                        << "Reading curve… 2/27"
                                        << "Config read";
    QTest::newRow("write while reading") << "late:k@2=300000"
                                         << "read" << 4 << "write"
                                         << "Reading curve… 2/27"
                                         << "Config read";
    QTest::newRow("read while writing")
        << "late:W=400000"
        << "write" << 2 << "read" << writing.arg(0) << "Config written";
    QTest::newRow("write while writing")
        << "late:K@1=300000"
        << "write" << 4 << "write" << writing.arg(1) << "Config written";
}

void TestTransfers::busyRefusals()
{
    QFETCH(QString, hold);
    QFETCH(QString, transfer);
    QFETCH(int, sent);
    QFETCH(QString, request);
    QFETCH(QString, progress);
    QFETCH(QString, done);

    QVERIFY(openConfigPage());
    session->injectFault(hold);
    session->fan().clearReceived();
    start(transfer);
    // Held at the slow reply.
    QVERIFY(session->waitCommands(sent));
    QCOMPARE(session->fan().receivedCommands().size(), sent);
    QVERIFY(session->waitStatus(progress));
    // Nothing may cut in: the transfer and preset controls wait for the end.
    for (const char *name : {"cfgReadButton", "cfgWriteButton", "tableLoadTool", "tableExportTool"})
        QVERIFY2(!button(name)->isEnabled(), name);
    start(request);
    QCOMPARE(session->watcher().shown(), QStringList());

    QVERIFY(session->waitStatus(done));
    for (const char *name : {"cfgReadButton", "cfgWriteButton", "tableLoadTool", "tableExportTool"})
        QVERIFY2(button(name)->isEnabled(), name);
    // Nothing was sent for the refused request: the fan saw the held transfer alone.
    const QByteArray oneTransfer = transfer == QLatin1String("read")
                                       ? "L" + QByteArray(kStoredCurve.size() + 1, 'k')
                                       : "LW" + QByteArray(kStoredCurve.size(), 'K') + "A";
    QCOMPARE(commandLetters(), oneTransfer);
    QCOMPARE(commandLetters().count('L'), 1);
    QCOMPARE(tablePoints(window()), kStoredCurve);
    QCOMPARE(session->fan().storedRecords().size(), kStoredCurve.size());
}

void TestTransfers::writeCannotBeAbandoned_data()
{
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<QString>("hold"); // a slow reply that keeps the transfer going
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("title");

    QTest::newRow("status during a write") << "write"
                                           << "late:W=400000"
                                           << "actionStatus"
                                           << "Status";
    QTest::newRow("factory reset during a write") << "write"
                                                  << "late:K@2=400000"
                                                  << "actionFactory_Reset"
                                                  << "Factory Reset";
    QTest::newRow("firmware upgrade during a write") << "write"
                                                     << "late:W=400000"
                                                     << "actionFirmware_Upgrade"
                                                     << "Firmware Upgrade";
    QTest::newRow("status during a factory reset") << "reset"
                                                   << "late:E=400000"
                                                   << "actionStatus"
                                                   << "Status";
}

// A write or factory reset left half done leaves the device erased or with
// part of a curve: the menus wait for it with the busy notice.
void TestTransfers::writeCannotBeAbandoned()
{
    QFETCH(QString, transfer);
    QFETCH(QString, hold);
    QFETCH(QString, request);
    QFETCH(QString, title);

    const QVector<CurvePoint> points = curveOf(4);
    QVERIFY(openConfigPage());
    enterPoints(window(), points);
    session->injectFault(hold);
    session->fan().clearReceived();
    if (transfer == QLatin1String("reset")) {
        // Unsaved points first, then the reset itself.
        session->watcher().queueButton(QMessageBox::Yes);
        session->watcher().queueButton(QMessageBox::Yes);
    }
    start(transfer);
    QVERIFY(session->waitCommands(transfer == QLatin1String("reset") ? 1 : 2));
    bool autoClosing = false;
    expectNotice(&autoClosing);
    action(window(), request.toLatin1().constData())->trigger();
    QVERIFY(autoClosing);
    QCOMPARE(session->watcher().shown().constLast(),
             title + QStringLiteral("|The device is busy. Please wait"));
    QCOMPARE(page(window()), int(TSVorlan::P_Config));

    if (transfer == QLatin1String("write")) {
        QVERIFY(session->waitStatus(QStringLiteral("Config written")));
        QCOMPARE(commandLetters(), QByteArray("LWKKKKA"));
        QCOMPARE(session->fan().storedRecords().size(), points.size());
    } else {
        QVERIFY(session->waitStatus(kResetDone + QStringLiteral(" Config read")));
        QCOMPARE(tablePoints(window()), kFactoryCurve);
        QCOMPARE(commandLetters(), QByteArray("ELkkkkk"));
    }
    QVERIFY(session->port()->isOpen());
    QVERIFY(!LabSession::takeQuitRequest());
}

void TestTransfers::factoryReset_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("faultText");
    QTest::addColumn<bool>("performed");

    QTest::newRow("confirmed") << int(QMessageBox::Yes) << "" << true;
    QTest::newRow("declined") << int(QMessageBox::No) << "" << false;
    // Not the confirmation: the reset is not reported as done, nothing is
    // read, and the window says so and is idle again.
    QTest::newRow("reply with CR") << int(QMessageBox::Yes) << "crlf:E" << false;
}

void TestTransfers::factoryReset()
{
    QFETCH(int, answer);
    QFETCH(QString, faultText);
    QFETCH(bool, performed);

    session->fan().setFlags(3);
    QVERIFY(openConfigPage());
    QVERIFY(check("cfgPolCheck")->isChecked() && check("cfgManualCheck")->isChecked());
    QVERIFY(action(window(), "actionFactory_Reset")->isVisible());
    // The erase takes longer than an ordinary reply may.
    session->fan().setFlashEraseMicros(800000);
    if (!faultText.isEmpty())
        session->injectFault(faultText);
    session->fan().clearReceived();
    // A warning, whose safe answer is the default.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool noIsDefault = false;
    session->watcher().queue([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        icon = box->icon();
        noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        box->button(QMessageBox::StandardButton(answer))->click();
    });
    start(QStringLiteral("reset"));
    QCOMPARE(icon, QMessageBox::Warning);
    QVERIFY(noIsDefault);
    // Watching only now misses nothing: the device takes 800 ms to answer.
    QSignalSpy messages(window()->statusBar(), &QStatusBar::messageChanged);
    QCOMPARE(session->watcher().shown(), QStringList{kResetQuestion});
    if (answer == QMessageBox::No) {
        QTest::qWait(300);
        QVERIFY(session->fan().receivedCommands().isEmpty());
        QCOMPARE(session->fan().storedRecords().size(), kStoredCurve.size());
    } else if (performed) {
        QVERIFY(session->waitStatus(kResetDone + QStringLiteral(" Config read"), 5000));
        QVERIFY(messages.size() >= 2);
        QCOMPARE(messages.at(0).at(0).toString(), kResetDone);
        // The result stays in view while the read that follows reports.
        for (const QList<QVariant> &m : qAsConst(messages))
            QVERIFY2(m.at(0).toString().startsWith(kResetDone), qPrintable(m.at(0).toString()));
        QCOMPARE(tablePoints(window()), kFactoryCurve);
        QVERIFY(!check("cfgPolCheck")->isChecked() && !check("cfgManualCheck")->isChecked());
        QCOMPARE(session->fan().receivedCommands().mid(0, 2), QList<QByteArray>({"E7305", "L"}));
    } else {
        QVERIFY(session->watcher().waitShown(2));
        QCOMPARE(session->watcher().shown(), (QStringList{kResetQuestion, kResetUnconfirmed}));
        QTest::qWait(600); // past an ordinary reply time-out
        QCOMPARE(session->fan().receivedCommands(), QList<QByteArray>{"E7305"});
        QVERIFY(messages.isEmpty());
        QCOMPARE(tablePoints(window()), kStoredCurve);
        // Idle again: a read goes out and reads what the device holds.
        start(QStringLiteral("read"));
        QVERIFY(session->waitStatus(QStringLiteral("Config read")));
        QCOMPARE(tablePoints(window()), kFactoryCurve);
        QCOMPARE(session->watcher().shown().size(), 2);
    }
    QVERIFY(session->port()->isOpen());
    if (performed || answer == QMessageBox::No)
        QCOMPARE(session->watcher().shown(), QStringList{kResetQuestion});
}

void TestTransfers::badRecords_data()
{
    QTest::addColumn<QString>("faultText");
    QTest::addColumn<QByteArray>("bytes"); // for a "letter" fault: replaces the reply's letter
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("invalid");

    QTest::newRow("5 fields") << "badrecord:k@2" << QByteArray() << 2 << true;
    QTest::newRow("7 fields") << "letter:k@2" << QByteArray("k02;20;1500.0;1;2;3;4\nX") << 2
                              << true;
    QTest::newRow("wrong index") << "wrongindex:k@1" << QByteArray() << 1 << true;
    // Not hexadecimal: must not pass for the index 0 that was asked for.
    QTest::newRow("index not hexadecimal")
        << "letter:k" << QByteArray("kzz;0;400.000000;0;0;0\nX") << 0 << true;
    // Fields that do not parse or are out of range: never a 0 % or 0 rpm row.
    QTest::newRow("duty 5x") << "letter:k@1" << QByteArray("k01;5x;900.000000;0;0;0\nX") << 1
                             << true;
    QTest::newRow("duty in hex") << "letter:k@1" << QByteArray("k01;0x32;900.000000;0;0;0\nX") << 1
                                 << true;
    QTest::newRow("speed garbage")
        << "letter:k@1" << QByteArray("k01;10;garbage;0;0;0\nX") << 1 << true;
    QTest::newRow("speed inf") << "letter:k@1" << QByteArray("k01;10;inf;0;0;0\nX") << 1 << true;
    QTest::newRow("speed nan") << "letter:k@1" << QByteArray("k01;10;nan;0;0;0\nX") << 1 << true;
    QTest::newRow("speed beyond the integer range")
        << "letter:k@1" << QByteArray("k01;10;99999999999.000000;0;0;0\nX") << 1 << true;
    QTest::newRow("speed above 100000 rpm")
        << "letter:k@2" << QByteArray("k02;20;200000.000000;0;0;0\nX") << 2 << true;
    QTest::newRow("k alone ends the read") << "letter:k@3" << QByteArray("k\nX") << 3 << false;
    QTest::newRow("kx ends the read") << "letter:k@3" << QByteArray("kx\nX") << 3 << false;
    QTest::newRow("record in pieces") << "split:k@4" << QByteArray() << 10 << false;
    QTest::newRow("empty lines before a record") << "emptylines:k@4" << QByteArray() << 10 << false;
    QTest::newRow("CR before LF of a record") << "crlf:k@4" << QByteArray() << 10 << false;
    QTest::newRow("unknown letters before a record")
        << "garbage:k@4" << QByteArray("Y1\nq\n\xa5\n") << 10 << false;
}

void TestTransfers::badRecords()
{
    QFETCH(QString, faultText);
    QFETCH(QByteArray, bytes);
    QFETCH(int, kept);
    QFETCH(bool, invalid);

    QVERIFY(openConfigPage());
    session->injectFault(faultText, bytes);
    session->fan().clearReceived();
    start(QStringLiteral("read"));
    if (invalid) {
        QVERIFY(session->watcher().waitShown(1));
        QCOMPARE(session->watcher().shown(), QStringList{kInvalidRecord});
        QVERIFY(!button("cfgWriteButton")->isEnabled());
        // No further record is asked for, and the read is not over.
        QTest::qWait(300);
        QCOMPARE(session->fan().receivedCommands().constLast(),
                 FanProtocol::readRecordCommand(kept));
        QVERIFY(statusText(window()) != QLatin1String("Config read"));
        QCOMPARE(tablePoints(window()), kStoredCurve.mid(0, kept));
        // The rows read so far are shown, not left behind a held-back repaint.
        QVERIFY(child<QTableView>(window(), "curveTable")->updatesEnabled());
        // The read is over: the next one goes out, and a complete read lets
        // the curve be written again.
        start(QStringLiteral("read"));
        QVERIFY(session->waitStatus(QStringLiteral("Config read")));
        QCOMPARE(tablePoints(window()), kStoredCurve);
        QVERIFY(button("cfgWriteButton")->isEnabled());
        QCOMPARE(session->watcher().shown(), QStringList{kInvalidRecord});
        QVERIFY(session->port()->isOpen());
    } else {
        QVERIFY(session->waitStatus(QStringLiteral("Config read")));
        QCOMPARE(tablePoints(window()), kStoredCurve.mid(0, kept));
        QVERIFY(button("cfgWriteButton")->isEnabled());
        QVERIFY(session->watcher().shown().isEmpty());
    }
}

// A device that never sends the end of its curve gets no 28th row.
void TestTransfers::readNeverPassesRecordLimit()
{
    const QVector<CurvePoint> full = curveOf(FanProtocol::kMaxRecords);
    session->fan().setCurve(full);
    QVERIFY(session->connectAndPoll());
    session->injectFault(QStringLiteral("letter:k@27"), "k1b;100;5000.000000;0;0;0\nX");
    session->fan().clearReceived();
    start(QStringLiteral("config"));
    QVERIFY(session->watcher().waitShown(1));
    QCOMPARE(session->watcher().shown(), QStringList{kInvalidRecord});
    QTest::qWait(300);
    QCOMPARE(session->fan().receivedCommands().constLast(), QByteArray("k1b"));
    QCOMPARE(tablePoints(window()), full);
}

void TestTransfers::replyTimeouts_data()
{
    QTest::addColumn<QString>("faultText");
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<bool>("incomplete"); // the device may hold part of a curve

    // The two replies that wait for an erase get the slow time-out, shortened
    // here as every test that sits one out shortens it.
    const int slowMs = LabSession::quickTiming().slowReplyTimeoutMs - 100;
    QTest::newRow("L of View, Config") << "noreply:L"
                                       << "config" << 450 << false;
    QTest::newRow("k") << "noreply:k@3"
                       << "read" << 450 << false;
    QTest::newRow("k, other letter") << "letter:k@3"
                                     << "read" << 450 << false;
    // Nothing erased yet.
    QTest::newRow("L of a write") << "noreply:L"
                                  << "write" << 450 << false;
    QTest::newRow("W") << "noreply:W"
                       << "write" << slowMs << true;
    QTest::newRow("K") << "noreply:K@2"
                       << "write" << 450 << true;
    // After "W" the ordinary 500 ms apply again.
    QTest::newRow("K, late") << "late:K@2"
                             << "write" << 450 << true;
    QTest::newRow("A") << "noreply:A"
                       << "write" << 450 << true;
    QTest::newRow("E") << "noreply:E"
                       << "reset" << slowMs << false;
}

void TestTransfers::replyTimeouts()
{
    QFETCH(QString, faultText);
    QFETCH(QString, transfer);
    QFETCH(int, minMs);
    QFETCH(bool, incomplete);

    session->link()->setTiming(LabSession::quickTiming());
    if (transfer == QLatin1String("config"))
        QVERIFY(session->connectAndPoll());
    else
        QVERIFY(openConfigPage());
    session->injectFault(faultText);
    if (transfer == QLatin1String("reset"))
        session->watcher().queueButton(QMessageBox::Yes);
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    bool linkDownFirst = false;
    session->watcher().queue([&](QWidget *w) {
        shownAfter = clock.elapsed();
        linkDownFirst = !session->port()->isOpen() && page(window()) == TSVorlan::P_Init;
        qobject_cast<QMessageBox *>(w)->defaultButton()->click();
    });
    clock.start();
    start(transfer, true);
    const int expectedShown = transfer == QLatin1String("reset") ? 2 : 1;
    QVERIFY(session->watcher().waitShown(expectedShown, minMs + 3000));
    QCOMPARE(session->watcher().shown().constLast(),
             incomplete ? kNotResponding + QLatin1Char('\n') + kIncompleteCurve : kNotResponding);
    // No "Config read" of the lost link stays up.
    QCOMPARE(statusText(window()), incomplete ? kIncompleteCurve : QString());
    QVERIFY2(shownAfter >= minMs && shownAfter < minMs + 2500,
             qPrintable(QString::number(shownAfter)));
    QVERIFY(linkDownFirst);
    QCOMPARE(page(window()), int(TSVorlan::P_Init));
    QVERIFY(!session->port()->isOpen());

    // Reconnected and identified, the window is idle again and reads.
    session->fan().clearFaults();
    session->fan().setCurve(kFactoryCurve);
    QVERIFY(session->connectAndPoll());
    QVERIFY(session->openConfig());
    QCOMPARE(tablePoints(window()), kFactoryCurve);
    QCOMPARE(session->watcher().shown().size(), expectedShown);
}

void TestTransfers::unplug_data()
{
    QTest::addColumn<QString>("faultText");
    QTest::addColumn<QString>("transfer");
    QTest::addColumn<bool>("incomplete");

    QTest::newRow("L of View, Config") << "unplug:L"
                                       << "config" << false;
    QTest::newRow("k") << "unplug:k@4"
                       << "read" << false;
    QTest::newRow("L of a write") << "unplug:L"
                                  << "write" << false;
    QTest::newRow("K") << "unplug:K@1"
                       << "write" << true;
    QTest::newRow("E") << "unplug:E"
                       << "reset" << false;
}

void TestTransfers::unplug()
{
    QFETCH(QString, faultText);
    QFETCH(QString, transfer);
    QFETCH(bool, incomplete);

    if (transfer == QLatin1String("config"))
        QVERIFY(session->connectAndPoll());
    else
        QVERIFY(openConfigPage());
    session->injectFault(faultText);
    if (transfer == QLatin1String("reset"))
        session->watcher().queueButton(QMessageBox::Yes);
    start(transfer, true);
    QTRY_VERIFY(!session->port()->isOpen());
    // Quietly, but the status bar says what the user must know.
    QCOMPARE(statusText(window()), incomplete
                                       ? QStringLiteral("Device disconnected - ") + kIncompleteCurve
                                       : QStringLiteral("Device disconnected"));
    // The readings of the gone device are not left up.
    QCOMPARE(session->temperatureText(), QString());
    QCOMPARE(page(window()), int(TSVorlan::P_Init));
    // Past the 500 ms of an ordinary reply: the drop stays quiet.
    QTest::qWait(600);
    QCOMPARE(session->watcher().shown(),
             transfer == QLatin1String("reset") ? QStringList{kResetQuestion} : QStringList());
    QCOMPARE(page(window()), int(TSVorlan::P_Init));
}

void TestTransfers::unsavedPointsMeetTheDevice_data()
{
    QTest::addColumn<QString>("before"); // what happened to the user's points
    QTest::addColumn<QString>("then");   // "config" or "read"
    QTest::addColumn<int>("answer");     // to the question, if one comes
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("read");

    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    // Prepared without a device, kept when the device is connected later.
    QTest::newRow("offline, config, keep") << "offline"
                                           << "config" << no << true << false;
    QTest::newRow("offline, config, read") << "offline"
                                           << "config" << yes << true << true;
    QTest::newRow("edited, read, keep") << "edited"
                                        << "read" << no << true << false;
    QTest::newRow("edited, read, default") << "edited"
                                           << "read" << int(QMessageBox::NoButton) << true << false;
    // On the device now: nothing to lose.
    QTest::newRow("written, read") << "written"
                                   << "read" << no << false << true;
}

void TestTransfers::unsavedPointsMeetTheDevice()
{
    QFETCH(QString, before);
    QFETCH(QString, then);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, read);

    const QVector<CurvePoint> mine{{5, 700}, {50, 1800}, {95, 2500}};
    if (before == QLatin1String("offline")) {
        action(window(), "actionConfig")->trigger();
        enterPoints(window(), mine);
        action(window(), "actionConnection")->trigger();
        QVERIFY(session->connectAndPoll());
        // Connecting leaves the table alone.
        QCOMPARE(tablePoints(window()), mine);
    } else {
        QVERIFY(openConfigPage());
        enterPoints(window(), mine);
        if (before == QLatin1String("written")) {
            start(QStringLiteral("write"));
            QVERIFY(session->waitStatus(QStringLiteral("Config written")));
        }
    }
    session->fan().setCurve(kFactoryCurve);
    session->fan().clearReceived();
    session->watcher().clearShown();
    if (answer != QMessageBox::NoButton)
        session->watcher().queueButton(answer);
    start(then);
    QCOMPARE(session->watcher().shown(),
             asked ? QStringList{(then == QLatin1String("config") ? QStringLiteral("Config")
                                                                  : QStringLiteral("Read Config")) +
                                 QStringLiteral("|Discard the changes to the curve?")}
                   : QStringList());
    QCOMPARE(page(window()), int(TSVorlan::P_Config));
    if (read) {
        QVERIFY(session->waitStatus(QStringLiteral("Config read")));
        QCOMPARE(tablePoints(window()), kFactoryCurve);
    } else {
        QTest::qWait(300);
        QCOMPARE(session->fan().receivedCommands(), QList<QByteArray>());
        QCOMPARE(tablePoints(window()), mine);
        // And the points can be written from here.
        QVERIFY(button("cfgReadButton")->isEnabled());
        QVERIFY(button("cfgWriteButton")->isEnabled());
    }
}

void TestTransfers::overshootIsAskedAbout_data()
{
    QTest::addColumn<QVector<CurvePoint>>("points");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question"); // empty: none
    QTest::addColumn<bool>("written");

    const QVector<CurvePoint> dip{{0, 100000}, {10, 0}, {30, 0}, {100, 0}};
    bool ok = false;
    const QVector<CurveOvershoot> found = findOvershoots(dip, computeSpline(dip, &ok));
    QVERIFY(ok && found.size() == 1);
    const QString question =
        QStringLiteral("Write Config|The curve reaches %1 rpm between 10 % and 30 %. Write anyway?")
            .arg(qRound64(found.first().extreme));
    QTest::newRow("dip, default") << dip << int(QMessageBox::NoButton) << question << false;
    QTest::newRow("dip, yes") << dip << int(QMessageBox::Yes) << question << true;
    QTest::newRow("in range") << kFactoryCurve << int(QMessageBox::NoButton) << QString() << true;
}

void TestTransfers::overshootIsAskedAbout()
{
    QFETCH(QVector<CurvePoint>, points);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, written);

    QVERIFY(openConfigPage());
    enterPoints(window(), points);
    session->fan().clearReceived();
    if (answer != QMessageBox::NoButton)
        session->watcher().queueButton(answer);
    start(QStringLiteral("write"));
    QCOMPARE(session->watcher().shown(),
             question.isEmpty() ? QStringList() : QStringList{question});
    if (written) {
        QVERIFY(session->waitStatus(QStringLiteral("Config written")));
        QCOMPARE(session->fan().storedRecords().size(), points.size());
    } else {
        QTest::qWait(300);
        QCOMPARE(session->fan().receivedCommands(), QList<QByteArray>());
        QCOMPARE(session->fan().storedRecords().size(), kStoredCurve.size());
    }
}

QTEST_MAIN(TestTransfers)
#include "tst_transfers.moc"
