/*
 * Opens auto-closing message boxes and checks the count on the default button, the returned answer
 * and what stops the count. The static helpers block in a modal event loop, so whenBoxShown() is
 * called first and its timer inspects or answers the box from inside that loop. Tests that act on
 * a box in several steps build one and call show(), which returns at once. The step length is
 * shared by the whole box class: init() makes it short, some tests lengthen it, and steps() reads
 * the current value, so it has to be set before a wait is worked out.
 */
#include "qautoclosemessagebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

using Box = QAutoCloseMessageBox;

namespace {

// Counts run out in tenths of a second where only their order matters.
// Where a test waits between two steps, half a second, so that a wait
// late under load still falls between the same two steps.
constexpr int kQuickStepMs = 100;
constexpr int kSteadyStepMs = 500;

// n steps of the count under way, in milliseconds.
int steps(double n)
{
    // The cast drops the fraction of a millisecond. With a 100 ms step 1.6 gives 160, with a 500
    // ms step 1.2 gives 600.
    return int(n * Box::stepMs());
}

// Null when there is no modal widget, when it is of another class (qobject_cast then gives null)
// or when it is not visible, so callers have one pointer to test.
Box *activeBox()
{
    auto *box = qobject_cast<Box *>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

// Calls step once with the modal box as soon as it shows, from inside its
// own event loop.
void whenBoxShown(const std::function<void(Box *)> &step)
{
    // On the heap because it must outlive this function, which returns before the caller opens the
    // box.
    auto *poll = new QTimer;
    poll->setInterval(5);
    // The step is copied into the lambda, so a temporary passed by the caller may go. What the
    // step itself captures by reference must still exist when the box shows; the tests ensure this
    // by opening the box from the same function.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        if (Box *box = activeBox()) {
            // Stopped before the step runs, since a step may run events and a second timeout would
            // call it again. The timer is deleted later, not here, because its own signal is still
            // being delivered.
            poll->stop();
            poll->deleteLater();
            step(box);
        }
    });
    poll->start();
}

// Buttons whose text carries a count, as "text (n)".
QStringList countingButtons(const QMessageBox *box)
{
    QStringList texts;
    const auto buttons = box->buttons();
    // The pattern is anchored at the end and needs the space: "OK (2)" is kept, "OK(2)" and "OK
    // (2) now" are not.
    for (const QAbstractButton *button : buttons)
        if (button->text().contains(QRegularExpression(QStringLiteral(" \\(\\d+\\)$"))))
            texts << button->text();
    return texts;
}

// The text comes from an ordinary QMessageBox, so the expected label follows the platform and
// language instead of being a fixed "OK".
QString plainText(Box::StandardButton which)
{
    QMessageBox reference;
    return reference.addButton(which)->text();
}

// Records every text the modal box's default button shows, with the time it appeared.
class DefaultButtonRecorder : public QObject
{
public:
    // The time is in milliseconds since the recorder was constructed, taken when the poll noticed
    // the text, which is slightly after it changed.
    struct Sample
    {
        qint64 ms;
        QString text;
    };
    QVector<Sample> samples;
    // Public so that a test can read the moment of closing on the same clock as the samples.
    QElapsedTimer clock;

    DefaultButtonRecorder()
    {
        clock.start();
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [this] {
            // Before the box opens and after it closes there is nothing to read, so one recorder
            // can run across the whole blocking call.
            Box *box = activeBox();
            if (!box || !box->defaultButton())
                return;
            const QString text = box->defaultButton()->text();
            // Only changes are stored: a count from 2 leaves two samples, not one for each 10 ms
            // poll.
            if (samples.isEmpty() || samples.last().text != text)
                samples.append({clock.elapsed(), text});
        });
        poll.start();
    }

private:
    QTimer poll;
};

} // namespace

class TestQAutoCloseMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void countdownAndAutoClick();
    void defaultButtonCarriesCount_data();
    void defaultButtonCarriesCount();
    void noCountWithoutTimeoutOrDefault_data();
    void noCountWithoutTimeoutOrDefault();
    void helperShapes_data();
    void helperShapes();
    void titles_data();
    void titles();
    void closingEarlyStopsCount_data();
    void closingEarlyStopsCount();
    void showingAgainStartsAfresh();
    void timeoutProperty();
    // Qt Test calls this before each test function and each data row, so a slower step set by one
    // test does not carry over to the next.
    void init() { Box::setStepMs(kQuickStepMs); }
    void cleanupTestCase() { Box::setStepMs(1000); }
};

void TestQAutoCloseMessageBox::initTestCase()
{
    // Lets QSignalSpy keep the button pointer of buttonClicked in a QVariant, from which the tests
    // read it back.
    qRegisterMetaType<QAbstractButton *>();
    // What the program counts in.
    QCOMPARE(Box::stepMs(), 1000);
}

// At the program's own pace: a step a second.
void TestQAutoCloseMessageBox::countdownAndAutoClick()
{
    // Overrides the short step from init(). With a time-out of 2 the label should read (2) at the
    // start and (1) after about 1000 ms, and the box should close after about 2000 ms.
    Box::setStepMs(1000);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vorlan2"));
    DefaultButtonRecorder recorder;
    // Nobody answers this box: the call returns when the count runs out and the default button is
    // clicked. NoButton leaves the choice of that default to the box.
    const Box::StandardButton result =
        Box::warning(2, &window, QStringLiteral("Vorlan2"), QStringLiteral("The device is busy"),
                     QMessageBox::Ok, QMessageBox::NoButton);
    // Taken straight after the call returns, before the checks below add time of their own.
    const qint64 closedAt = recorder.clock.elapsed();

    QCOMPARE(result, QMessageBox::Ok);
    const QString ok = plainText(QMessageBox::Ok);
    QVERIFY(!ok.isEmpty());
    // Two texts and no more: the count ends with the click, so a "(0)" caught by the poll would be
    // a third sample.
    QCOMPARE(recorder.samples.size(), 2);
    QCOMPARE(recorder.samples.at(0).text, ok + QStringLiteral(" (2)"));
    QCOMPARE(recorder.samples.at(1).text, ok + QStringLiteral(" (1)"));
    // One step a second; under load steps may come late, never early.
    QVERIFY2(recorder.samples.at(1).ms - recorder.samples.at(0).ms >= 900,
             qPrintable(QString::number(recorder.samples.at(1).ms - recorder.samples.at(0).ms)));
    // The last text is noticed a little late, which shortens the measured time to the close. The
    // floor of 900 ms for a step of 1000 ms leaves room for that.
    QVERIFY2(closedAt - recorder.samples.at(1).ms >= 900,
             qPrintable(QString::number(closedAt - recorder.samples.at(1).ms)));
    QVERIFY(closedAt < 10000);
}

void TestQAutoCloseMessageBox::defaultButtonCarriesCount_data()
{
    // Buttons and flag sets travel as int, a type QTest::addColumn takes without registration, and
    // are cast back where they are used.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("expected");

    QTest::newRow("ok alone") << int(QMessageBox::Ok) << int(QMessageBox::NoButton)
                              << int(QMessageBox::Ok);
    QTest::newRow("yes/no picks yes") << int(QMessageBox::Yes | QMessageBox::No)
                                      << int(QMessageBox::NoButton) << int(QMessageBox::Yes);
    QTest::newRow("yes/no asked no")
        << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No) << int(QMessageBox::No);
    QTest::newRow("ok/cancel asked cancel") << int(QMessageBox::Ok | QMessageBox::Cancel)
                                            << int(QMessageBox::Cancel) << int(QMessageBox::Cancel);
    QTest::newRow("save/discard/cancel picks save")
        << int(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel)
        << int(QMessageBox::NoButton) << int(QMessageBox::Save);
    // Qt gives both Retry and Ignore the accept role, so this row fixes which of the two becomes
    // the default.
    QTest::newRow("abort/retry/ignore picks retry")
        << int(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore)
        << int(QMessageBox::NoButton) << int(QMessageBox::Retry);
    // RestoreDefaults is the highest standard button flag, so a search through the flags that
    // stopped one short would miss it.
    QTest::newRow("restore defaults, the last flag")
        << int(QMessageBox::Ok | QMessageBox::RestoreDefaults) << int(QMessageBox::RestoreDefaults)
        << int(QMessageBox::RestoreDefaults);
}

void TestQAutoCloseMessageBox::defaultButtonCarriesCount()
{
    QFETCH(int, buttons);
    QFETCH(int, requested);
    QFETCH(int, expected);

    QStringList counting;
    QString expectedText;
    int buttonCount = 0;
    // Capturing locals by reference works because the call below does not return until the box has
    // closed, by which time the step has run.
    whenBoxShown([&](Box *box) {
        counting = countingButtons(box);
        buttonCount = box->buttons().size();
        QAbstractButton *button = box->button(QMessageBox::StandardButton(expected));
        expectedText = button ? button->text() : QString();
    });
    // With a time-out of 1 the label carries (1) for one step of 100 ms and then the box answers
    // itself; the step above only reads.
    const Box::StandardButton result = Box::question(
        1, nullptr, QStringLiteral("Question"), QStringLiteral("Proceed?"),
        QMessageBox::StandardButtons(buttons), QMessageBox::StandardButton(requested));

    // Each standard button is one bit, so the number of set bits is the number of buttons: Yes |
    // No has two.
    QCOMPARE(buttonCount, int(qPopulationCount(quint32(buttons))));
    // Compares the whole list, so a count on a second button fails as well as a missing one.
    QCOMPARE(counting, QStringList{expectedText});
    QCOMPARE(expectedText, plainText(QMessageBox::StandardButton(expected)) + " (1)");
    QCOMPARE(int(result), expected);
}

void TestQAutoCloseMessageBox::noCountWithoutTimeoutOrDefault_data()
{
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("answer");

    QTest::newRow("time-out 0") << 0 << int(QMessageBox::Ok) << int(QMessageBox::NoButton)
                                << int(QMessageBox::Ok);
    QTest::newRow("negative time-out") << -3 << int(QMessageBox::Ok | QMessageBox::Cancel)
                                       << int(QMessageBox::Ok) << int(QMessageBox::Cancel);
    // Close and Cancel both have the reject role, so no default is chosen and the time-out of 1
    // has nothing to click.
    QTest::newRow("no accepting button") << 1 << int(QMessageBox::Close | QMessageBox::Cancel)
                                         << int(QMessageBox::NoButton) << int(QMessageBox::Close);
    // A requested default that is not among the buttons must not fall back to OK: the box stays
    // open without a count.
    QTest::newRow("requested default not offered")
        << 1 << int(QMessageBox::Ok | QMessageBox::Cancel) << int(QMessageBox::Yes)
        << int(QMessageBox::Cancel);
}

void TestQAutoCloseMessageBox::noCountWithoutTimeoutOrDefault()
{
    QFETCH(int, timeout);
    QFETCH(int, buttons);
    QFETCH(int, requested);
    QFETCH(int, answer);

    QStringList countingAtStart;
    QStringList countingLater;
    bool stillOpen = false;
    whenBoxShown([&](Box *box) {
        countingAtStart = countingButtons(box);
        // 1.6 steps are 160 ms, past the 100 ms at which a count of 1 would have clicked. The box
        // is the context object, so if it were destroyed earlier the call would be dropped and
        // stillOpen would stay false.
        QTimer::singleShot(steps(1.6), box, [&, box] {
            stillOpen = box->isVisible();
            countingLater = countingButtons(box);
            // With no count running, this click is what ends the modal loop and lets the helper
            // return. The answers differ from any requested default that is on offer, so the
            // result comes from the click.
            box->button(QMessageBox::StandardButton(answer))->click();
        });
    });
    const Box::StandardButton result = Box::information(
        nullptr, QStringLiteral("Info"), QStringLiteral("Nothing to count"),
        QMessageBox::StandardButtons(buttons), QMessageBox::StandardButton(requested), timeout);

    QVERIFY(stillOpen);
    QCOMPARE(countingAtStart, QStringList());
    QCOMPARE(countingLater, QStringList());
    QCOMPARE(int(result), answer);
}

void TestQAutoCloseMessageBox::helperShapes_data()
{
    // The number selects the case in the switch of helperShapes(), so rows and cases have to be
    // kept in step.
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("countOn");
    QTest::addColumn<QString>("count");

    const int cancel = QMessageBox::Cancel;
    const int ok = QMessageBox::Ok;
    const int yes = QMessageBox::Yes;
    const QString t = QStringLiteral("Title");
    const QString m = QStringLiteral("Message");
    // Each argument order has its own time-out, 7, 8 or 9, so the count on the button shows that
    // the number reached the right parameter.
    QTest::newRow("critical, time-out first")
        << 0 << int(QMessageBox::Critical) << t << m << cancel << " (7)";
    QTest::newRow("information, time-out first")
        << 1 << int(QMessageBox::Information) << t << m << cancel << " (7)";
    QTest::newRow("question, time-out first")
        << 2 << int(QMessageBox::Question) << t << m << cancel << " (7)";
    QTest::newRow("warning, time-out first")
        << 3 << int(QMessageBox::Warning) << t << m << cancel << " (7)";
    QTest::newRow("critical, time-out last")
        << 4 << int(QMessageBox::Critical) << t << m << cancel << " (8)";
    QTest::newRow("information, time-out last")
        << 5 << int(QMessageBox::Information) << t << m << cancel << " (8)";
    QTest::newRow("question, time-out last")
        << 6 << int(QMessageBox::Question) << t << m << cancel << " (8)";
    QTest::newRow("warning, time-out last")
        << 7 << int(QMessageBox::Warning) << t << m << cancel << " (8)";
    QTest::newRow("critical, text first")
        << 8 << int(QMessageBox::Critical) << t << m << cancel << " (9)";
    QTest::newRow("information, text first")
        << 9 << int(QMessageBox::Information) << t << m << cancel << " (9)";
    QTest::newRow("question, text first")
        << 10 << int(QMessageBox::Question) << t << m << cancel << " (9)";
    QTest::newRow("warning, text first")
        << 11 << int(QMessageBox::Warning) << t << m << cancel << " (9)";
    QTest::newRow("as the main window calls it")
        << 12 << int(QMessageBox::Warning) << QStringLiteral("Vorlan2")
        << QStringLiteral("The device is not responding") << ok << " (5)";
    // This row and the next leave out the buttons and the default, so the expected button shows
    // what the helpers use when none are given.
    QTest::newRow("warning with default buttons")
        << 13 << int(QMessageBox::Warning) << t << m << ok << " (4)";
    QTest::newRow("question with default buttons")
        << 14 << int(QMessageBox::Question) << t << m << yes << " (3)";
}

void TestQAutoCloseMessageBox::helperShapes()
{
    QFETCH(int, call);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, countOn);
    QFETCH(QString, count);

    QWidget parent;
    // Differs from the titles in the rows, so a box that took its parent's title would be noticed.
    parent.setWindowTitle(QStringLiteral("Parent"));
    const auto buttons = QMessageBox::Ok | QMessageBox::Cancel;
    const auto def = QMessageBox::Cancel;

    // Not a value of the icon enum, so the comparison fails if the box was never seen.
    int seenIcon = -1;
    QString seenTitle, seenText;
    QStringList counting;
    QString expectedCount;
    bool parented = false;
    QMessageBox::StandardButton answered = QMessageBox::NoButton;
    whenBoxShown([&](Box *box) {
        seenIcon = box->icon();
        seenTitle = box->windowTitle();
        seenText = box->text();
        counting = countingButtons(box);
        parented = box->parentWidget() == &parent;
        // Read before the click below, while the label still carries its count.
        expectedCount = box->button(QMessageBox::StandardButton(countOn))->text();
        // Answer with a button that is not the counting one where there is
        // one, so the result shows it is the clicked button that comes back.
        QAbstractButton *answer = box->button(QMessageBox::StandardButton(countOn));
        // With OK and Cancel and the count on Cancel, the loop ends on OK. With OK alone it finds
        // nothing else and the counting button is clicked.
        const auto all = box->buttons();
        for (QAbstractButton *b : all)
            if (box->standardButton(b) != countOn)
                answer = b;
        answered = box->standardButton(answer);
        answer->click();
    });

    QMessageBox::StandardButton result = QMessageBox::NoButton;
    // Cases 0 to 3 put the time-out first, 4 to 7 put it last, and 8 to 11 put the text before the
    // time-out and the title. Cases 12 to 14 are single calls with fewer or default arguments.
    switch (call) {
    case 0:
        result = Box::critical(7, &parent, title, text, buttons, def);
        break;
    case 1:
        result = Box::information(7, &parent, title, text, buttons, def);
        break;
    case 2:
        result = Box::question(7, &parent, title, text, buttons, def);
        break;
    case 3:
        result = Box::warning(7, &parent, title, text, buttons, def);
        break;
    case 4:
        result = Box::critical(&parent, title, text, buttons, def, 8);
        break;
    case 5:
        result = Box::information(&parent, title, text, buttons, def, 8);
        break;
    case 6:
        result = Box::question(&parent, title, text, buttons, def, 8);
        break;
    case 7:
        result = Box::warning(&parent, title, text, buttons, def, 8);
        break;
    case 8:
        result = Box::critical(&parent, text, 9, title, buttons, def);
        break;
    case 9:
        result = Box::information(&parent, text, 9, title, buttons, def);
        break;
    case 10:
        result = Box::question(&parent, text, 9, title, buttons, def);
        break;
    case 11:
        result = Box::warning(&parent, text, 9, title, buttons, def);
        break;
    case 12:
        result = Box::warning(5, &parent, QObject::tr("Vorlan2"),
                              QObject::tr("The device is not responding"), QMessageBox::Ok,
                              QMessageBox::NoButton);
        break;
    case 13:
        result = Box::warning(4, &parent, title, text);
        break;
    case 14:
        result = Box::question(&parent, text, 3, title);
        break;
    }

    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenText, text);
    QVERIFY(parented);
    QCOMPARE(counting, QStringList{expectedCount});
    // Just the ending is compared, because the label in front of it depends on platform and
    // language.
    QVERIFY(expectedCount.endsWith(count));
    // The variable starts as NoButton, so this fails if the step never ran and the next comparison
    // had nothing real to compare.
    QVERIFY(answered != QMessageBox::NoButton);
    QCOMPARE(result, answered);
}

void TestQAutoCloseMessageBox::titles_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<bool>("textFirst");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty title takes the parent's") << true << true << ""
                                                    << "X";
    QTest::newRow("given title wins") << true << true << "Busy"
                                      << "Busy";
    QTest::newRow("empty title without parent") << false << true << ""
                                                << "";
    // Taking over the parent's title belongs to the text-first shape; the shape with the time-out
    // first passes the title on as given.
    QTest::newRow("other shapes keep an empty title") << true << false << ""
                                                      << "";
}

void TestQAutoCloseMessageBox::titles()
{
    QFETCH(bool, withParent);
    QFETCH(bool, textFirst);
    QFETCH(QString, title);
    QFETCH(QString, expected);

    QWidget window;
    window.setWindowTitle(QStringLiteral("X"));
    QWidget *parent = withParent ? &window : nullptr;

    // Starts as a marker, so a box that never showed is told apart from one whose title was read.
    QString seen = QStringLiteral("<not shown>");
    whenBoxShown([&](Box *box) {
        seen = box->windowTitle();
        box->defaultButton()->click();
    });
    if (textFirst)
        Box::warning(parent, QStringLiteral("The device is not connected"), 5, title);
    else
        Box::warning(5, parent, title, QStringLiteral("The device is not connected"));
    QCOMPARE(seen, expected);
}

void TestQAutoCloseMessageBox::closingEarlyStopsCount_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("other button") << 0;
    QTest::newRow("reject") << 1;
    QTest::newRow("escape key") << 2;
}

void TestQAutoCloseMessageBox::closingEarlyStopsCount()
{
    QFETCH(int, how);
    // With 500 ms steps the count of 1 is due at 500 ms. The box is closed after 0.3 steps, at 150
    // ms, and the later wait of 1.8 steps adds 900 ms, which ends well after that.
    Box::setStepMs(kSteadyStepMs);

    Box box(QMessageBox::Warning, QStringLiteral("Busy"), QStringLiteral("Busy flashing"),
            QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    box.setTimeout(1);
    QSignalSpy clicked(&box, &QMessageBox::buttonClicked);
    QSignalSpy finished(&box, &QDialog::finished);
    // Read before show(), while the label has no count, to compare with once the box has closed.
    const QString ok = box.button(QMessageBox::Ok)->text();

    box.show();
    QVERIFY(box.isVisible());
    // The count is on the button as soon as show() returns, before any events have been processed.
    QCOMPARE(box.button(QMessageBox::Ok)->text(), ok + QStringLiteral(" (1)"));
    QTest::qWait(steps(0.3));
    switch (how) {
    case 0:
        box.button(QMessageBox::Cancel)->click();
        break;
    case 1:
        box.reject();
        break;
    case 2:
        QTest::keyClick(&box, Qt::Key_Escape);
        break;
    }
    // Checked without waiting: each of the three ways closes the box within the call that triggers
    // it.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!box.isVisible());

    QTest::qWait(steps(1.8)); // well past the moment the count would have clicked OK
    QCOMPARE(finished.size(), 1);
    // reject() closes without a click; Escape clicks the escape button (Cancel).
    QCOMPARE(clicked.size(), how == 1 ? 0 : 1);
    // After reject() the list is empty and the loop checks nothing. In the other cases the one
    // click must be on Cancel, so a late automatic click on OK would show here.
    for (const QList<QVariant> &args : qAsConst(clicked))
        QCOMPARE(args.at(0).value<QAbstractButton *>(), box.button(QMessageBox::Cancel));
    // Closing takes the count off the label again, so the next show starts from the plain text.
    QCOMPARE(box.button(QMessageBox::Ok)->text(), ok);
}

void TestQAutoCloseMessageBox::showingAgainStartsAfresh()
{
    Box::setStepMs(kSteadyStepMs);
    Box box(QMessageBox::Information, QStringLiteral("Info"), QStringLiteral("Again"),
            QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setTimeout(2);
    const QString ok = box.button(QMessageBox::Ok)->text();
    QSignalSpy clicked(&box, &QMessageBox::buttonClicked);

    box.show();
    // 1.2 steps are 600 ms: the first step, at 500 ms, has passed, and the click, due at 1000 ms,
    // has not.
    QTest::qWait(steps(1.2));
    QCOMPARE(box.button(QMessageBox::Ok)->text(), ok + QStringLiteral(" (1)"));
    box.reject();
    QCOMPARE(clicked.size(), 0);

    QElapsedTimer clock;
    clock.start();
    box.show();
    // A count that went on from where it was rejected would show (1) here and click about one step
    // later, not two.
    QCOMPARE(box.button(QMessageBox::Ok)->text(), ok + QStringLiteral(" (2)"));
    QTRY_COMPARE_WITH_TIMEOUT(clicked.size(), 1, 5000);
    // The full count takes two steps of 500 ms. Asking for 950 ms allows for timer tolerance and
    // still rules out a shortened count.
    QVERIFY(clock.elapsed() >= steps(1.9));
    QCOMPARE(clicked.at(0).at(0).value<QAbstractButton *>(), box.button(QMessageBox::Ok));
    // The click may be recorded before the box has hidden itself, so this waits too.
    QTRY_VERIFY(!box.isVisible());
    QCOMPARE(box.result(), int(QMessageBox::Ok));
}

void TestQAutoCloseMessageBox::timeoutProperty()
{
    Box box;
    QCOMPARE(box.timeout(), 0);
    QSignalSpy changed(&box, &Box::timeoutChanged);

    // The time-out is already 0, and setting the value it has emits nothing.
    box.setTimeout(0);
    QCOMPARE(changed.size(), 0);
    box.setTimeout(3);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 3);
    box.setTimeout(3);
    // Both ways of writing, the setter and the property, are tried with the old value.
    // setProperty() still returns true, because it reports that the property was written, not that
    // it changed.
    QVERIFY(box.setProperty("timeout", 3));
    QCOMPARE(changed.size(), 1);
    // A negative value is stored and reported as it is, not raised to 0, although such a box does
    // not count.
    QVERIFY(box.setProperty("timeout", -1));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(1).at(0).toInt(), -1);
    QCOMPARE(box.property("timeout").toInt(), -1);

    // If there were no such property, indexOfProperty() would give -1 and the property object
    // would be invalid, so the check for a notify signal would fail.
    const QMetaProperty property =
        box.metaObject()->property(box.metaObject()->indexOfProperty("timeout"));
    QVERIFY(property.hasNotifySignal());
    QCOMPARE(property.notifySignal().name(), QByteArray("timeoutChanged"));
}

QTEST_MAIN(TestQAutoCloseMessageBox)
#include "tst_qautoclosemessagebox.moc"
