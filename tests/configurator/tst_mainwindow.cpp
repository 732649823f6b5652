/*
 * Drives a real TSVorlan window through its actions, buttons and dialogs and checks the table, the
 * status text, the settings and the files that result. Modal dialogs block the call that opens
 * them, so a test first queues its answers on the ModalWatcher, in the order the dialogs will
 * appear, then triggers the action and afterwards compares the watcher's record of what was shown.
 * init() gives a test function or data row a new window, a new watcher and cleared settings, but
 * the temporary directory is shared by the whole run. Tests therefore keep their files apart by
 * folder or name, and a few rely on the order in which the slots are declared.
 */
#include "mainwindowfixture.h"
#include "markupprobe.h"
#include "serialportio.h"
#include "modalwatcher.h"
#include "splinegraph.h"
#include "statuschartpanel.h"
#include "tsvorlan.h"
#include "vorlan2resources.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/resource.h>

namespace {
// Differs from a saved preset from its first line on, so a comparison shows at once whether the
// file was replaced.
const QByteArray kOldPreset = "# old\n1,2\n";
// %1: the title, the operation that would replace the points.
const QString kDiscardQuestion = QStringLiteral("%1|Discard the changes to the curve?");

// Builds the record of a message box as the watcher keeps it: title, a bar, then the text. Other
// dialogs are recorded by title alone, which is what messageBoxes() relies on.
QString replaceQuestion(const QString &fileName)
{
    return QStringLiteral("Save Preset|%1 already exists.\nDo you want to replace it?")
        .arg(fileName);
}

// A file that can't be opened gives an empty array, the same as an empty file, so compare the
// result with content that is not empty.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the whole content was accepted. The QFile closes on return, so the bytes are on
// file before the window under test opens it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(content) == content.size();
}

// Files this process writes may not grow past `bytes`, as on a nearly full
// disk; the write that would pass the limit fails with EFBIG.
class FileSizeLimit
{
public:
    // The signal is ignored before the limit drops: by default SIGXFSZ ends the process, and only
    // when it is ignored does the write return EFBIG. The limit holds for the whole process, not
    // just for the preset, so keep the object's life short.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit is lowered. The hard limit stays, which lets the destructor raise
        // the soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first, while the signal is still ignored, so no write in between can
        // meet the default handler with the low limit in force.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};
} // namespace

using namespace MainWindowView;

// The main window without a device: its start state, the help menu, the
// point table, curve validation, the preview and preset files.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initVorlan2Resources();
        // Exit closes the window; the test's own event loops must go on.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    // Runs before each test function and, for those with data, before each row. The settings are
    // prepared before the window is built, and the watcher starts last, once the window is on
    // screen.
    void init()
    {
        // Without this a row would see the language or preset folder left by the one before it.
        QSettings().clear();
        QSettings().setValue(QStringLiteral("PresetDir"), dir.path());
        QVERIFY(dir.isValid());
        window.reset(new TSVorlan);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        watcher.reset(new ModalWatcher);
    }
    void cleanup()
    {
        // The watcher goes before the window it watches, the reverse of the order in init().
        watcher.reset();
        window.reset();
    }

    void startState();
    void aboutBox();
    void changeLanguage_data();
    void changeLanguage();
    void tableTools();
    void curveIsValidatedBeforeUse_data();
    void curveIsValidatedBeforeUse();
    void previewWindow();
    void templatePreset();
    void savePreset_data();
    void savePreset();
    void saveAsksBeforeReplacing_data();
    void saveAsksBeforeReplacing();
    void failedSaveKeepsOldPreset();
    void loadPresetFlags_data();
    void loadPresetFlags();
    void loadPresetRefusals_data();
    void loadPresetRefusals();
    void loadPresetRefusesOddFiles_data();
    void loadPresetRefusesOddFiles();
    void cancelledDialogsChangeNothing();
    void unsavedPointsAreAskedFor_data();
    void unsavedPointsAreAskedFor();
    void outOfRangeEditIsExplained_data();
    void outOfRangeEditIsExplained();
    void offlineConfigPage();
    void keyboard();
    void controlsHaveNames_data();
    void controlsHaveNames();
    void smallestWindowKeepsControlsReadable();
    void chartSavedAsCsv();

private:
    // Only queues the answer; call it before the click that opens the dialog. The path is captured
    // by value because the function has long returned when the dialog comes up.
    void answerFileDialog(const QString &path)
    {
        watcher->queue([path](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            // Typed into the name field, as a user would.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            // accept() is protected in QFileDialog, so it is called by name through the meta
            // object. If the dialog asks about an existing file, that question opens inside this
            // call and takes the next queued answer.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }
    // The message boxes among the dialogs seen: the file dialog may come up
    // again for a moment after its own overwrite question has been answered.
    QStringList messageBoxes() const { return watcher->shown().filter(QStringLiteral("|")); }
    // Entry 0 opens a preset file, entry 1 loads the built-in template. The action is triggered
    // directly, without popping up the menu. A failed check returns from this helper only, not
    // from the test that called it.
    void triggerLoadMenu(int entry)
    {
        auto *tool = child<QToolButton>(window.data(), "tableLoadTool");
        QVERIFY(tool->menu());
        QCOMPARE(tool->popupMode(), QToolButton::InstantPopup);
        tool->menu()->actions().at(entry)->trigger();
    }

    // Lives as long as the test object: files written by one test are still there for the next.
    QTemporaryDir dir;
    MarkupProbe markup;
    // Declared before the watcher, so that if cleanup() did not run the watcher would still be
    // destroyed first.
    QScopedPointer<TSVorlan> window;
    QScopedPointer<ModalWatcher> watcher;
};

// Holds on machines with and without serial ports, since the port list is compared with
// listSerialPorts() and not with a fixed count.
void TestMainWindow::startState()
{
    QCOMPARE(window->windowTitle(), QStringLiteral("Vorlan2"));
    QCOMPARE(page(window.data()), int(TSVorlan::P_Init));
    const QList<QMenu *> menus = window->menuBar()->findChildren<QMenu *>();
    // The curve page works without a device; the tools need one.
    for (QMenu *menu : menus)
        QCOMPARE(menu->isEnabled(), menu->objectName() != QLatin1String("menuTool"));
    QVERIFY(!action(window.data(), "actionFactory_Reset")->isVisible());
    // The port list is filled once the event loop runs; Connect needs a port.
    auto *ports = child<QComboBox>(window.data(), "portCombo");
    // Waits for the list, which is still empty right after the window is built. The check of
    // Connect below depends on it being filled.
    QTRY_COMPARE(ports->count(), listSerialPorts().size());
    QCOMPARE(child<QCommandLinkButton>(window.data(), "connectButton")->isEnabled(),
             ports->count() > 0);
    for (const char *name : {"rescanTool", "tableAddTool", "cfgWriteButton", "previewButton"})
        QVERIFY2(!child<QToolButton>(window.data(), name)->icon().isNull(), name);
    QCOMPARE(table(window.data())->headerData(0, Qt::Horizontal).toString(),
             QStringLiteral("Duty, %"));
}

void TestMainWindow::aboutBox()
{
    // No answer is queued, so the watcher gives the default one and trigger() returns with the box
    // already closed.
    action(window.data(), "actionAbout")->trigger();
    QCOMPARE(watcher->shown().size(), 1);
    const QString shown = watcher->shown().first();
    QVERIFY(shown.startsWith(QLatin1String("Vorlan2|Vorlan2 v2.2.0<br>")));
    QVERIFY(shown.contains(QLatin1String("3rd party software:")));
    QVERIFY(shown.contains(QLatin1String(">hidapi</a> (BSD-style license)")));
    QVERIFY(shown.contains(QLatin1String(">Material design icons</a> (Apache License 2.0)")));
}

// The note about the next launch follows the stored text, not the language it stands for: from
// ru_RU to ru the choice is Russian both times, yet the setting changes and the note is due. From
// ru to ru nothing changes and no note appears.
void TestMainWindow::changeLanguage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("preselected");
    QTest::addColumn<QString>("choice"); // empty: cancel
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("noteShown");
    QTest::newRow("ru_RU to Russian") << "ru_RU"
                                      << "Russian"
                                      << "Russian"
                                      << "ru" << true;
    QTest::newRow("ru to Russian again") << "ru"
                                         << "Russian"
                                         << "Russian"
                                         << "ru" << false;
    QTest::newRow("ru to English") << "ru"
                                   << "Russian"
                                   << "English"
                                   << "en" << true;
    QTest::newRow("en preselected") << "en"
                                    << "English"
                                    << "English"
                                    << "en" << false;
    // A cancelled dialog must leave ru_RU as it is and not even shorten it to ru.
    QTest::newRow("cancel") << "ru_RU"
                            << "Russian"
                            << ""
                            << "ru_RU" << false;
}

void TestMainWindow::changeLanguage()
{
    QFETCH(QString, stored);
    QFETCH(QString, preselected);
    QFETCH(QString, choice);
    QFETCH(QString, after);
    QFETCH(bool, noteShown);
    // Written after init() has built the window, so the expected preselection comes out only if
    // the setting is read when the action is triggered.
    QSettings().setValue(QStringLiteral("UI/Language"), stored);
    QString offered;
    // Capturing by reference is fine here: trigger() does not return before the dialog is closed,
    // so the locals outlive the call. A failed check inside leaves only the lambda.
    watcher->queue([&](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        QVERIFY(dialog);
        offered = dialog->textValue();
        QCOMPARE(dialog->comboBoxItems(), (QStringList{"Russian", "English"}));
        if (choice.isEmpty()) {
            dialog->reject();
        } else {
            dialog->setTextValue(choice);
            dialog->accept();
        }
    });
    action(window.data(), "actionChange_Language")->trigger();
    // Stays empty if the dialog never came up, so this also shows that the queued answer was used.
    QCOMPARE(offered, preselected);
    QCOMPARE(QSettings().value(QStringLiteral("UI/Language")).toString(), after);
    const QStringList shown = watcher->shown();
    // The input dialog is always the first record; the note, if due, is the second.
    QCOMPARE(shown.size(), noteShown ? 2 : 1);
    QCOMPARE(shown.first(), QStringLiteral("Change Language"));
    if (noteShown)
        QCOMPARE(shown.at(1), QStringLiteral("Change Language|The application's language will "
                                             "be changed at the next launch"));
}

void TestMainWindow::tableTools()
{
    auto *view = child<QTableView>(window.data(), "curveTable");
    enterPoints(window.data(), {{10, 100}, {20, 200}, {30, 300}});
    QCOMPARE(tablePoints(window.data()), (QVector<CurvePoint>{{10, 100}, {20, 200}, {30, 300}}));

    // Remove takes the current row, whatever the selection says.
    view->setCurrentIndex(view->model()->index(1, 1));
    view->selectionModel()->select(view->model()->index(2, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    child<QToolButton>(window.data(), "tableRemoveTool")->click();
    QCOMPARE(tablePoints(window.data()), (QVector<CurvePoint>{{10, 100}, {30, 300}}));

    // Without a current row Remove does nothing, so the two rows stay.
    view->setCurrentIndex(QModelIndex());
    child<QToolButton>(window.data(), "tableRemoveTool")->click();
    QCOMPARE(view->model()->rowCount(), 2);

    // One answer is enough for two clicks on Clear: the second finds an empty table and has
    // nothing to ask about.
    watcher->queueButton(QMessageBox::Yes);
    child<QToolButton>(window.data(), "tableClearTool")->click();
    QCOMPARE(view->model()->rowCount(), 0);
    child<QToolButton>(window.data(), "tableClearTool")->click();
    child<QToolButton>(window.data(), "tableAddTool")->click();
    QCOMPARE(tablePoints(window.data()), (QVector<CurvePoint>{{0, 0}}));
}

void TestMainWindow::curveIsValidatedBeforeUse_data()
{
    QTest::addColumn<QVector<CurvePoint>>("points");
    QTest::addColumn<QString>("message");
    // Points (0, 0) to (27, 2700), one more than allowed. The first 27 of them form the row that
    // must pass, so the two rows differ by just the last point.
    QVector<CurvePoint> tooMany;
    for (int i = 0; i < 28; ++i)
        tooMany.append({i, 100 * i});
    QVector<CurvePoint> mostAllowed = tooMany.mid(0, 27);
    QTest::newRow("empty") << QVector<CurvePoint>{} << "Please specify at least 2 points";
    QTest::newRow("one point") << QVector<CurvePoint>{{10, 100}}
                               << "Please specify at least 2 points";
    // The two 50s are not neighbours, so comparing adjacent table rows alone would miss them. The
    // message names the duty, not the row.
    QTest::newRow("repeated duty")
        << QVector<CurvePoint>{{50, 1}, {20, 2}, {50, 3}} << "Duplicate duty value 50";
    QTest::newRow("28 points") << tooMany << "Too many points: at most 27";
    // An empty message means the curve is accepted.
    QTest::newRow("27 points") << mostAllowed << "";
}

// The preview validates first; the write does the same over the device lab.
void TestMainWindow::curveIsValidatedBeforeUse()
{
    QFETCH(QVector<CurvePoint>, points);
    QFETCH(QString, message);
    enterPoints(window.data(), points);
    child<QToolButton>(window.data(), "previewButton")->click();
    if (message.isEmpty()) {
        QCOMPARE(watcher->shown(), QStringList());
        auto *graph = window->findChild<SplineGraph *>();
        QVERIFY(graph && graph->isVisible());
    } else {
        QCOMPARE(watcher->shown(), QStringList{QStringLiteral("Invalid Data|") + message});
        // Conclusive because the window is new for this row: a refused curve must not even create
        // the preview.
        QVERIFY(!window->findChild<SplineGraph *>());
    }
    // The table is never reordered by validation.
    QCOMPARE(tablePoints(window.data()), points);
}

// The points go in with the higher duty first, so the expected value also shows that the curve
// does not depend on the order of the rows. The graph pointer is used after the preview was
// closed, so closing must hide that window and not delete it.
void TestMainWindow::previewWindow()
{
    enterPoints(window.data(), {{100, 3000}, {0, 0}});
    child<QToolButton>(window.data(), "previewButton")->click();
    auto *graph = window->findChild<SplineGraph *>();
    QVERIFY(graph);
    QVERIFY(graph->isWindow());
    QCOMPARE(graph->size(), QSize(400, 300));
    // The cubic 0.9x² - 0.006x³ passes through (0, 0) and (100, 3000) and is flat at both ends. At
    // 50 it gives 2250 - 750 = 1500.
    QCOMPARE(graph->evaluate(50), 0.9 * 2500 - 0.006 * 125000);

    QTest::keyClick(graph, Qt::Key_Escape);
    QVERIFY(!graph->isVisible());

    // A new curve shows in the same window again.
    enterPoints(window.data(), {{0, 1000}, {100, 1000}});
    child<QToolButton>(window.data(), "previewButton")->click();
    // Still one graph: the second click fills and shows the hidden one instead of adding another.
    QCOMPARE(window->findChildren<SplineGraph *>().size(), 1);
    QVERIFY(graph->isVisible());
    QCOMPARE(graph->evaluate(50), 1000.0);
    graph->close();
    QVERIFY(!graph->isVisible());
    QCOMPARE(window->findChildren<SplineGraph *>().size(), 1);
}

// The point entered first is unsaved, so loading the template asks and needs the Yes. No folder
// was picked, so PresetDir must keep its value.
void TestMainWindow::templatePreset()
{
    enterPoints(window.data(), {{1, 1}});
    watcher->queueButton(QMessageBox::Yes);
    triggerLoadMenu(1);
    QCOMPARE(tablePoints(window.data()),
             (QVector<CurvePoint>{{10, 1274}, {13, 1380}, {25, 1720}, {50, 6000}}));
    QCOMPARE(QSettings().value(QStringLiteral("PresetDir")).toString(), dir.path());
}

// The extension is matched without regard to case: CURVE.FANCFG gets no second one.
void TestMainWindow::savePreset_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("extension appended") << "curve"
                                        << "curve.fancfg";
    QTest::newRow("extension kept") << "curve.fancfg"
                                    << "curve.fancfg";
    QTest::newRow("capital extension kept") << "CURVE.FANCFG"
                                            << "CURVE.FANCFG";
}

// Saves a table, checks the file line by line, then clears everything and loads the file again.
// The last point has a duty of 200, which the table refuses, leaving that cell at 0.
void TestMainWindow::savePreset()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    const QVector<CurvePoint> points{{50, 6000}, {10, 1274}, {200, 5}};
    enterPoints(window.data(), points);
    auto *manual = child<QCheckBox>(window.data(), "cfgManualCheck");
    manual->setChecked(true);
    // A folder of its own for the row means no earlier file can bring up a replace question, for
    // which no answer is queued. It also differs from the folder set in init(), so the new
    // PresetDir is seen to come from this save.
    const QString folder = dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir(dir.path()).mkpath(folder));
    answerFileDialog(folder + QLatin1Char('/') + typed);
    child<QToolButton>(window.data(), "tableExportTool")->click();
    QCOMPARE(QSettings().value(QStringLiteral("PresetDir")).toString(), folder);

    QFile file(folder + QLatin1Char('/') + written);
    // On failure the message lists the dialogs shown and the files present, which tells a wrong
    // name from a save that never happened.
    QVERIFY2(file.open(QIODevice::ReadOnly),
             qPrintable(watcher->shown().join(QLatin1Char(';')) + QLatin1Char(' ') +
                        QDir(folder).entryList(QDir::Files).join(QLatin1Char(','))));
    // The file ends in LF, so the split yields an empty last item, the "" in the list below. Of
    // the first line only the start is compared.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.first().startsWith("# Fan Preset ("));
    // Rows as they stand: order kept, the out-of-range duty row is (0, 5)
    // because the table refused the 200. The flags shown go with them.
    QCOMPARE(lines.mid(1), (QList<QByteArray>{"# flags: 2", "50,6000", "10,1274", "0,5", ""}));

    // And it loads back to the same rows and flags.
    watcher->queueButton(QMessageBox::Yes);
    child<QToolButton>(window.data(), "tableClearTool")->click();
    QCOMPARE(table(window.data())->rowCount(), 0);
    // Unticked so that the check after loading can pass only if the file's flags line sets it
    // again.
    manual->setChecked(false);
    answerFileDialog(file.fileName());
    triggerLoadMenu(0);
    QCOMPARE(tablePoints(window.data()), (QVector<CurvePoint>{{50, 6000}, {10, 1274}, {0, 5}}));
    QVERIFY(manual->isChecked());
    QVERIFY(!child<QCheckBox>(window.data(), "cfgPolCheck")->isChecked());
}

// Flags are a bit mask, in the file as in the two number columns: 1 is the polarity box, 2 the
// manual box.
void TestMainWindow::loadPresetFlags_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("shownBefore");
    QTest::addColumn<int>("shownAfter");
    // Before and after differ in both bits, so one box must be cleared and the other set.
    QTest::newRow("polarity") << QByteArray("# p\n# flags: 1\n10,1274\n50,6000\n") << 2 << 1;
    QTest::newRow("none set") << QByteArray("# flags: 0\n10,1274\n50,6000\n") << 3 << 0;
    // Presets from before the flags line leave the check boxes alone.
    QTest::newRow("no flags line") << QByteArray("# p\n10,1274\n50,6000\n") << 3 << 3;
    // A line with an unknown bit is ignored as a whole. Masking 7 down to 3 would tick the manual
    // box as well, but the expected state stays 1.
    QTest::newRow("flags the device lacks") << QByteArray("# flags: 7\n10,1274\n") << 1 << 1;
}

void TestMainWindow::loadPresetFlags()
{
    QFETCH(QByteArray, content);
    QFETCH(int, shownBefore);
    QFETCH(int, shownAfter);
    auto *polarity = child<QCheckBox>(window.data(), "cfgPolCheck");
    auto *manual = child<QCheckBox>(window.data(), "cfgManualCheck");
    // The table is still empty and ticked boxes alone bring up no question, so only the file
    // dialog is answered below.
    polarity->setChecked(shownBefore & 1);
    manual->setChecked(shownBefore & 2);
    const QString path = dir.filePath(QStringLiteral("flags.fancfg"));
    QVERIFY(writeFile(path, content));
    answerFileDialog(path);
    triggerLoadMenu(0);
    // Shows that the file was loaded at all; otherwise a row that expects unchanged boxes would
    // pass for the wrong reason.
    QVERIFY(!tablePoints(window.data()).isEmpty());
    QCOMPARE(polarity->isChecked(), bool(shownAfter & 1));
    QCOMPARE(manual->isChecked(), bool(shownAfter & 2));
}

void TestMainWindow::saveAsksBeforeReplacing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("existing");
    // With "keep" the dialog adds the extension itself and so finds keep.fancfg. "keep.v2" already
    // has a suffix: the dialog looks for that name, finds no such file and closes, and the window
    // asks once it has added .fancfg.
    QTest::addColumn<bool>("dialogAsks"); // the file dialog's own question, else the window's
    QTest::addColumn<bool>("replace");
    QTest::newRow("extension added, kept") << "keep"
                                           << "keep.fancfg" << true << false;
    QTest::newRow("extension added, replaced") << "keep"
                                               << "keep.fancfg" << true << true;
    QTest::newRow("other suffix, kept") << "keep.v2"
                                        << "keep.v2.fancfg" << false << false;
    QTest::newRow("other suffix, replaced") << "keep.v2"
                                            << "keep.v2.fancfg" << false << true;
}

// The name that is written is the one asked about, before anything is replaced.
void TestMainWindow::saveAsksBeforeReplacing()
{
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(bool, dialogAsks);
    QFETCH(bool, replace);
    // Gives the row its own folder, so that the file list at the end holds nothing from other
    // rows.
    const QString folder = dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString path = folder + QLatin1Char('/') + existing;
    QVERIFY(writeFile(path, kOldPreset));
    enterPoints(window.data(), {{10, 1274}, {50, 6000}});
    answerFileDialog(folder + QLatin1Char('/') + typed);
    // Queued after the path because the question appears once the file dialog has taken the name,
    // whichever of the two asks it.
    watcher->queueButton(replace ? QMessageBox::Yes : QMessageBox::No);
    // Told not to replace, the file dialog stays open for another name.
    if (dialogAsks && !replace)
        watcher->queue([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    child<QToolButton>(window.data(), "tableExportTool")->click();

    // Exactly one question, whoever asks it, and it names the file with its full extension.
    QCOMPARE(messageBoxes(), QStringList{replaceQuestion(existing)});
    if (replace)
        QCOMPARE(fileContent(path).split('\n').mid(1),
                 (QList<QByteArray>{"# flags: 0", "10,1274", "50,6000", ""}));
    else
        QCOMPARE(fileContent(path), kOldPreset);
    // No file under the name as typed and no temporary file may remain beside the preset.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{existing});
}

// A save that fails halfway must leave the old preset whole and no partial file behind. The list
// at the end covers the top of the shared directory, so this test has to stay ahead of those that
// write files there, such as loadPresetFlags(); slots run in the order they are declared.
void TestMainWindow::failedSaveKeepsOldPreset()
{
    const QString path = dir.filePath(QStringLiteral("keep.fancfg"));
    QVERIFY(writeFile(path, kOldPreset));
    QVector<CurvePoint> points;
    // The rows alone come to 233 bytes, ten of 8 and seventeen of 9, which is past the limit of
    // 200 set below.
    for (int i = 0; i < 27; ++i)
        points.append({i, 10000 + i});
    enterPoints(window.data(), points);
    answerFileDialog(path);
    watcher->queueButton(QMessageBox::Yes);
    {
        // The settings store still fits; the preset of some 300 bytes does not.
        FileSizeLimit limit(200);
        child<QToolButton>(window.data(), "tableExportTool")->click();
    }
    // The question comes first: the user has agreed to replace the file before the write fails.
    // "File too large" is the system's text for EFBIG.
    QCOMPARE(messageBoxes(),
             (QStringList{
                 replaceQuestion(QStringLiteral("keep.fancfg")),
                 QStringLiteral("Save Preset|File %1 is not writable: File too large").arg(path)}));
    QCOMPARE(fileContent(path), kOldPreset);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.fancfg"});
}

// Lines are taken literally: a CR or a blank after the comma makes a line invalid, and the message
// quotes it unchanged, CR included.
void TestMainWindow::loadPresetRefusals_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("windows line ends")
        << QByteArray("# x\r\n10,1274\r\n") << "Invalid line 10,1274\r";
    QTest::newRow("blank after comma") << QByteArray("10, 1274\n") << "Invalid line 10, 1274";
    // The first line is good and the second is not, so a loader that filled the table as it read
    // would leave 10,1274 behind.
    QTest::newRow("duty over 100") << QByteArray("10,1274\n101,5\n") << "Invalid line 101,5";
    // The flags line is valid and would tick both boxes. It must have no effect when a later line
    // is refused.
    QTest::newRow("flags, then a bad line")
        << QByteArray("# flags: 3\n10,1274\nx\n") << "Invalid line x";
    // Shown as it stands, not rendered: the box must not read the named file.
    QTest::newRow("markup") << ("10,1274\n" + markup.markup().toUtf8() + '\n')
                            << "Invalid line " + markup.markup();
}

// Three dialogs in a fixed order: the question about unsaved points, the file dialog and the
// refusal. Afterwards the table and both check boxes must be as they were, although the user
// agreed to discard the points.
void TestMainWindow::loadPresetRefusals()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = dir.filePath(QStringLiteral("bad.fancfg"));
    QVERIFY(writeFile(path, content));
    enterPoints(window.data(), {{1, 2}, {3, 4}});
    watcher->queueButton(QMessageBox::Yes);
    answerFileDialog(path);
    int boxHeight = -1;
    // The size is taken while the box is open. A rendered image would make it at least
    // kImageHeight tall, so a lower box shows the markup as plain text; -1 means the box never
    // came up.
    watcher->queue([&boxHeight](QWidget *w) {
        boxHeight = w->sizeHint().height();
        qobject_cast<QDialog *>(w)->accept();
    });
    triggerLoadMenu(0);
    QCOMPARE(watcher->shown().size(), 3);
    QCOMPARE(watcher->shown().at(2), QStringLiteral("Load Preset|") + message);
    QVERIFY2(boxHeight > 0 && boxHeight < MarkupProbe::kImageHeight,
             qPrintable(QString::number(boxHeight)));
    QCOMPARE(tablePoints(window.data()), (QVector<CurvePoint>{{1, 2}, {3, 4}}));
    QVERIFY(!child<QCheckBox>(window.data(), "cfgPolCheck")->isChecked());
    QVERIFY(!child<QCheckBox>(window.data(), "cfgManualCheck")->isChecked());
}

void TestMainWindow::loadPresetRefusesOddFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // %1: the path
    // Opened, it would block the window until someone writes to it.
    QTest::newRow("FIFO") << "fifo"
                          << "Preset %1 is not a regular file";
    QTest::newRow("link to a device") << "device"
                                      << "Preset %1 is not a regular file";
    // 1 MiB is 1048576 bytes, so this is one byte over.
    QTest::newRow("just over 1 MiB") << "1048577"
                                     << "Preset %1 is too large (over 1024 KiB)";
    // 2^31 is one more than a signed 32-bit integer holds; a size kept in one would turn negative
    // and pass for small.
    QTest::newRow("2 GiB") << "2147483648"
                           << "Preset %1 is too large (over 1024 KiB)";
}

// The size rows start with a valid line, so what is refused is the size and not the content. The
// FIFO has no writer, so a loader that opened it would hang the test instead of failing it.
void TestMainWindow::loadPresetRefusesOddFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // The row's tag becomes the file name, which keeps the rows apart in the shared directory.
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".fancfg");
    if (kind == QLatin1String("device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        // Sparse: no disk space is used for the size.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("10,1274\n") == 8);
        // Extends the file from 8 bytes to the size given in the row.
        QVERIFY(file.resize(kind.toLongLong()));
    }
    enterPoints(window.data(), {{1, 2}, {3, 4}});
    watcher->queueButton(QMessageBox::Yes);
    answerFileDialog(path);
    triggerLoadMenu(0);
    // The question, the file dialog by its title alone, then the refusal. No further box may
    // follow.
    QCOMPARE(watcher->shown(),
             (QStringList{kDiscardQuestion.arg("Load Preset"), QStringLiteral("Load Preset"),
                          "Load Preset|" + message.arg(path)}));
    QCOMPARE(tablePoints(window.data()), (QVector<CurvePoint>{{1, 2}, {3, 4}}));
}

// Answers are queued for two actions at once: the first reject is for the save dialog, the Yes for
// the question on loading, the second reject for the load dialog. The points stay although
// discarding was agreed to, because they go only once a file has been read.
void TestMainWindow::cancelledDialogsChangeNothing()
{
    enterPoints(window.data(), {{1, 2}});
    // Compared with a list taken beforehand, since earlier tests have left files in this
    // directory.
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
    const auto reject = [](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); };
    watcher->queue(reject);
    watcher->queueButton(QMessageBox::Yes);
    watcher->queue(reject);
    child<QToolButton>(window.data(), "tableExportTool")->click();
    triggerLoadMenu(0);
    QCOMPARE(watcher->shown().size(), 3);
    QCOMPARE(QSettings().value(QStringLiteral("PresetDir")).toString(), dir.path());
    QCOMPARE(tablePoints(window.data()), (QVector<CurvePoint>{{1, 2}}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), filesBefore);
}

namespace {
// The five ways to lose the points. The data rows carry them as int, so the column needs no type
// of its own, and the switch in the test casts them back.
enum TableAction
{
    Clear,
    Open,
    Template,
    Exit,
    CloseWindow
};
} // namespace

void TestMainWindow::unsavedPointsAreAskedFor_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<bool>("saved"); // saved to a preset before
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("asked"); // the title of the question, empty: none
    QTest::addColumn<bool>("kept");     // the points are still in the table

    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    // Nothing is queued for these rows. The points survive in them, so the default button must be
    // the one that keeps them.
    const int none = QMessageBox::NoButton; // the default answer
    QTest::newRow("clear, unsaved, default")
        << int(Clear) << false << none << "Clear Table" << true;
    QTest::newRow("clear, unsaved, yes") << int(Clear) << false << yes << "Clear Table" << false;
    // Clear asks whenever there is something to clear.
    QTest::newRow("clear, saved, no") << int(Clear) << true << no << "Clear Table" << true;
    QTest::newRow("open, unsaved, no") << int(Open) << false << no << "Load Preset" << true;
    // Once saved, the points may be replaced without a question, so the empty title stands for no
    // message box at all.
    QTest::newRow("open, saved") << int(Open) << true << none << "" << false;
    QTest::newRow("template, unsaved, yes")
        << int(Template) << false << yes << "Load Preset" << false;
    QTest::newRow("template, unsaved, default")
        << int(Template) << false << none << "Load Preset" << true;
    QTest::newRow("template, saved") << int(Template) << true << none << "" << false;
    QTest::newRow("exit, unsaved, default") << int(Exit) << false << none << "Exit" << true;
    QTest::newRow("exit, unsaved, yes") << int(Exit) << false << yes << "Exit" << false;
    QTest::newRow("exit, saved") << int(Exit) << true << none << "" << false;
    QTest::newRow("close, unsaved, no") << int(CloseWindow) << false << no << "Exit" << true;
    QTest::newRow("close, saved") << int(CloseWindow) << true << none << "" << false;
}

// Works in three steps: enter points and perhaps save them, queue the answers, then perform the
// action named by the row. The question's title must name that action, and "kept" decides what the
// table or the window must look like afterwards.
void TestMainWindow::unsavedPointsAreAskedFor()
{
    QFETCH(int, what);
    QFETCH(bool, saved);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(bool, kept);

    const QVector<CurvePoint> points{{5, 500}, {95, 9500}};
    enterPoints(window.data(), points);
    const QString preset =
        dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QLatin1String(".fancfg"));
    if (saved) {
        answerFileDialog(preset);
        child<QToolButton>(window.data(), "tableExportTool")->click();
        QVERIFY(QFileInfo::exists(preset));
        QCOMPARE(statusText(window.data()), QStringLiteral("Preset saved to ") + preset);
        // The save dialog is dropped from the record so that only dialogs of the action itself are
        // compared.
        watcher->clearShown();
    }
    // Queued ahead of the file dialog's answer, since the question comes first. For rows that
    // expect no question nothing is queued here, or the file dialog would receive it.
    if (answer != QMessageBox::NoButton)
        watcher->queueButton(answer);
    // The preset picked, should the file dialog come up, is the other one.
    const QString other = dir.filePath(QStringLiteral("other.fancfg"));
    QVERIFY(writeFile(other, "1,1\n2,2\n"));
    // In "open, unsaved, no" this answer stays unused, because the refusal ends the load before
    // the file dialog opens.
    if (what == Open)
        answerFileDialog(other);

    switch (TableAction(what)) {
    case Clear:
        child<QToolButton>(window.data(), "tableClearTool")->click();
        break;
    case Open:
        triggerLoadMenu(0);
        break;
    case Template:
        triggerLoadMenu(1);
        break;
    case Exit:
        action(window.data(), "actionExit")->trigger();
        break;
    case CloseWindow:
        window->close();
        break;
    }

    const QStringList boxes = messageBoxes();
    QCOMPARE(boxes, asked.isEmpty() ? QStringList() : QStringList{kDiscardQuestion.arg(asked)});
    // Leaving the program does not empty the table, so for these two actions "kept" is read from
    // the window: still visible if the user stays, hidden if not.
    const bool closing = what == Exit || what == CloseWindow;
    if (closing) {
        QCOMPARE(window->isVisible(), kept);
        QCOMPARE(tablePoints(window.data()), points);
    } else {
        // Works for both outcomes, since neither the other preset nor the template equals the two
        // points entered.
        QCOMPARE(tablePoints(window.data()) == points, kept);
    }
    if (what == Open && !kept)
        QCOMPARE(statusText(window.data()), QStringLiteral("Preset loaded from ") + other);
    if (what == Template && !kept)
        QCOMPARE(statusText(window.data()), QStringLiteral("Template loaded"));
}

// Has values just outside the ranges, 101 and -1 for duty and 100001 for speed, and the highest
// speed that is still taken.
void TestMainWindow::outOfRangeEditIsExplained_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message"); // empty: the edit is taken
    QTest::newRow("duty 101") << 0 << 101 << "Duty must be between 0 and 100 %, not 101";
    QTest::newRow("duty -1") << 0 << -1 << "Duty must be between 0 and 100 %, not -1";
    QTest::newRow("speed 100001") << 1 << 100001
                                  << "Speed must be between 0 and 100000 rpm, not 100001";
    QTest::newRow("speed 100000") << 1 << 100000 << "";
}

// Typed into the cell's own editor, as the user does.
void TestMainWindow::outOfRangeEditIsExplained()
{
    QFETCH(int, column);
    QFETCH(int, value);
    QFETCH(QString, message);
    // Keyboard focus needs an active window; without it focusWidget() below would not find the
    // cell editor.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.data()));
    // The table must be on the visible page before a cell can be edited.
    action(window.data(), "actionConfig")->trigger();
    auto *view = child<QTableView>(window.data(), "curveTable");
    child<QToolButton>(window.data(), "tableAddTool")->click();
    const QModelIndex cell = view->model()->index(0, column);
    view->setCurrentIndex(cell);
    view->edit(cell);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && view->isAncestorOf(editor));
    // Selects the old content so that the typed number replaces it instead of being added to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QString::number(value));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from a queued call.
    QTRY_COMPARE(statusText(window.data()), message);
    // A refused value leaves the 0 that the new row started with.
    QTRY_COMPARE(cell.data().toInt(), message.isEmpty() ? value : 0);
}

// Without a device the curve can still be prepared, previewed and saved.
void TestMainWindow::offlineConfigPage()
{
    QVERIFY(action(window.data(), "actionConfig")->isEnabled());
    QVERIFY(child<QMenu>(window.data(), "menuView")->isEnabled());
    QVERIFY(!action(window.data(), "actionStatus")->isEnabled());
    action(window.data(), "actionConfig")->trigger();
    QCOMPARE(page(window.data()), int(TSVorlan::P_Config));
    QCOMPARE(watcher->shown(), QStringList());
    QCOMPARE(statusText(window.data()), QString());

    // A disabled button must say why: its tool tip names the missing device instead of the usual
    // action.
    const struct
    {
        const char *button;
        const char *tip;
    } transfers[] = {{"cfgReadButton", "Connect a device to read the curve"},
                     {"cfgWriteButton", "Connect a device to write the curve"}};
    for (const auto &t : transfers) {
        auto *button = child<QToolButton>(window.data(), t.button);
        QVERIFY2(!button->isEnabled(), t.button);
        QCOMPARE(button->toolTip(), QString::fromLatin1(t.tip));
    }
    enterPoints(window.data(), {{0, 1000}, {100, 3000}});
    child<QToolButton>(window.data(), "previewButton")->click();
    auto *graph = window->findChild<SplineGraph *>();
    QVERIFY(graph && graph->isVisible());
    QCOMPARE(graph->windowTitle(), QStringLiteral("Curve Preview"));

    // Back to the connection page, the table stays as it is.
    action(window.data(), "actionConnection")->trigger();
    QCOMPARE(page(window.data()), int(TSVorlan::P_Init));
    QCOMPARE(tablePoints(window.data()), (QVector<CurvePoint>{{0, 1000}, {100, 3000}}));
}

// Covers mnemonics, shortcuts, editing a new row, leaving the table with Tab and opening a preset
// by key. The later steps build on the table and the page left by the earlier ones, so their order
// matters.
void TestMainWindow::keyboard()
{
    // Every menu and menu entry, and every button with a text, has a mnemonic.
    for (QAction *menu : window->menuBar()->actions()) {
        QVERIFY2(menu->text().contains(QLatin1Char('&')), qPrintable(menu->text()));
        for (QAction *entry : menu->menu()->actions())
            QVERIFY2(entry->isSeparator() || entry->text().contains(QLatin1Char('&')),
                     qPrintable(entry->text()));
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (qobject_cast<QPushButton *>(button) || qobject_cast<QCheckBox *>(button))
            QVERIFY2(button->text().contains(QLatin1Char('&')), qPrintable(button->text()));
    }
    QCOMPARE(action(window.data(), "actionExit")->shortcut(), QKeySequence(QKeySequence::Quit));
    QCOMPARE(child<QToolButton>(window.data(), "tableExportTool")->shortcut(),
             QKeySequence(QKeySequence::Save));
    QVERIFY(!child<QToolButton>(window.data(), "cfgReadButton")->shortcut().isEmpty());
    QVERIFY(!child<QToolButton>(window.data(), "cfgWriteButton")->shortcut().isEmpty());
    // As the default button, Connect also reacts to Enter.
    QVERIFY(child<QCommandLinkButton>(window.data(), "connectButton")->isDefault());

    // A new row is current and open for its duty.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.data()));
    action(window.data(), "actionConfig")->trigger();
    auto *view = child<QTableView>(window.data(), "curveTable");
    // Two new rows: the second must become the current one, at index (1, 0), and 40 must land
    // there while the first stays at 0,0.
    child<QToolButton>(window.data(), "tableAddTool")->click();
    child<QToolButton>(window.data(), "tableAddTool")->click();
    QCOMPARE(view->currentIndex(), view->model()->index(1, 0));
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && view->isAncestorOf(editor));
    QTest::keyClicks(editor, QStringLiteral("40"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(tablePoints(window.data()), (QVector<CurvePoint>{{0, 0}, {40, 0}}));
    // Tab leaves the table for the next control instead of walking its cells.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Tab);
    // Cell navigation by Tab would keep the focus in the view and move the current cell, so both
    // are checked.
    QVERIFY(QApplication::focusWidget() != view);
    QCOMPARE(view->currentIndex(), view->model()->index(1, 0));

    // Ctrl+O opens a preset while the table is shown.
    watcher->queueButton(QMessageBox::Yes);
    watcher->queue([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    QTest::keySequence(window.data(), QKeySequence(QKeySequence::Open));
    QCOMPARE(watcher->shown(), (QStringList{kDiscardQuestion.arg("Load Preset"), "Load Preset"}));
}

void TestMainWindow::controlsHaveNames_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name :
         {"rescanTool", "tableAddTool", "tableRemoveTool", "tableClearTool", "tableLoadTool",
          "tableExportTool", "previewButton", "cfgReadButton", "cfgWriteButton", "rpmProgress",
          "maxRPMIndicator", "currentRPMIndicator", "statusChart", "chartSpanCombo",
          "chartPauseTool", "chartSaveTool"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// What a screen reader announces: the accessible name, in the user's language.
void TestMainWindow::controlsHaveNames()
{
    QFETCH(QString, name);
    auto *widget = window->findChild<QWidget *>(name);
    QVERIFY(widget);
    const QString english = QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    // "..." is the text Qt Designer gives a new tool button, so it would mean that nobody set a
    // name.
    QVERIFY2(!english.isEmpty() && english != QLatin1String("..."), qPrintable(english));
    if (qobject_cast<QToolButton *>(widget))
        QVERIFY(!widget->toolTip().isEmpty());

    QTranslator russian;
    QVERIFY(russian.load(QStringLiteral(":/lang/TSVorlan_ru_RU.qm")));
    // Installed just while the second window is built, which thus takes its texts in Russian; the
    // first was built without it. Removing it at once keeps it out of the tests that follow.
    QCoreApplication::installTranslator(&russian);
    TSVorlan translated;
    QCoreApplication::removeTranslator(&russian);
    auto *same = translated.findChild<QWidget *>(name);
    const QString spoken = QAccessible::queryAccessibleInterface(same)->text(QAccessible::Name);
    QVERIFY2(!spoken.isEmpty() && spoken != english, qPrintable(spoken));
    if (qobject_cast<QToolButton *>(same))
        QVERIFY2(same->toolTip() != widget->toolTip(), qPrintable(same->toolTip()));
}

// Shrunk as far as it goes, every control on every page still gets the room
// it needs to show its text.
void TestMainWindow::smallestWindowKeepsControlsReadable()
{
    for (const int shown :
         {int(TSVorlan::P_Init), int(TSVorlan::P_Status), int(TSVorlan::P_Config)}) {
        // Switches the stack directly, because the menu action for the status page is disabled
        // without a device.
        child<QStackedWidget>(window.data(), "stackedWidget")->setCurrentIndex(shown);
        // One pixel is less than the window allows, so it settles at its own minimum. The layouts
        // must have run before sizes are read, hence the processEvents() below.
        window->resize(1, 1);
        QApplication::processEvents();
        const QWidget *pageWidget =
            child<QStackedWidget>(window.data(), "stackedWidget")->currentWidget();
        for (QWidget *w : pageWidget->findChildren<QWidget *>()) {
            // Measures the visible direct children of the page; hidden widgets and those nested
            // deeper are passed over.
            if (!w->isVisible() || !w->parentWidget() || w->parentWidget() != pageWidget)
                continue;
            // Takes the larger of hint and set minimum in each direction. A widget without a hint
            // reports -1, so its set minimum counts.
            const QSize need = w->minimumSizeHint().expandedTo(w->minimumSize());
            QVERIFY2(w->width() >= need.width() && w->height() >= need.height(),
                     qPrintable(QStringLiteral("%1: %2x%3 < %4x%5")
                                    .arg(w->objectName())
                                    .arg(w->width())
                                    .arg(w->height())
                                    .arg(need.width())
                                    .arg(need.height())));
        }
    }
}

// "Save as CSV…" writes the whole recording, and asks before it replaces a
// file.
void TestMainWindow::chartSavedAsCsv()
{
    auto *panel = child<StatusChartPanel>(window.data(), "chartPanel");
    StatusSeries::Poll poll;
    poll.msecs = QDateTime::currentMSecsSinceEpoch();
    poll.hasCurrent = poll.hasMax = poll.hasBoard = true;
    poll.currentRpm = 1720;
    poll.maxRpm = 6000;
    poll.degrees = 31;
    poll.millivolts = 12046;
    poll.device = QStringLiteral("ttyACM0");
    panel->addReading(poll);
    // The copy still holds the readings, yet its CSV line must leave the four value fields empty,
    // because the kind is Silent. It is dated two seconds after the reading, so the entries are in
    // time order.
    StatusSeries::Poll gap = poll;
    gap.msecs += 2000;
    gap.kind = StatusSeries::Silent;
    panel->addGap(gap);
    const QByteArray old("old recording\n");
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    QVERIFY(writeFile(path, old));
    const QString question =
        QStringLiteral("Save as CSV|run.csv already exists.\nDo you want to replace it?");

    answerFileDialog(path);
    // The question opens from within the file dialog, which stays up after the No and has to be
    // rejected by the third answer.
    watcher->queueButton(QMessageBox::No);
    watcher->queue([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    child<QToolButton>(window.data(), "chartSaveTool")->click();
    QCOMPARE(messageBoxes(), QStringList{question});
    QCOMPARE(fileContent(path), old);
    // The watcher tells the next dialog from this one once none is up.
    QTest::qWait(50);

    answerFileDialog(path);
    watcher->queueButton(QMessageBox::Yes);
    child<QToolButton>(window.data(), "chartSaveTool")->click();
    const QByteArray csv = fileContent(path);
    QCOMPARE(csv, panel->series().toCsv());
    // Both texts begin at the comma before the device, leaving out the varying start of the line.
    // 12046 millivolts must appear as 12.046.
    QVERIFY2(csv.contains(",ttyACM0,1720,6000,31,12.046,ok\n") &&
                 csv.endsWith(",ttyACM0,,,,,silent\n"),
             csv.constData());
}

// Creates a QApplication, which the widgets, the focus checks and the dialogs need.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
