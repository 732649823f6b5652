/*
 * Runs the configurator in child processes and judges its start-up by what they print and store.
 * This binary plays both parts: main() goes to childMain() when started with --child and runs the
 * tests otherwise. The child prints key=value lines, which runChild() collects into a Report and
 * values() picks from. Each data row gets a fresh settings home. startBus() has to come before
 * runChild(), because the child learns the bus address from its environment. Tests of plain
 * command-line output start the program's own executable instead.
 */
#include "appshell.h"
#include "configuratorrun.h"
#include "fakeportal.h"
#include "startupdriver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include <cstring>

// The start-up is tested as a user meets it: real configurator runs in a
// child process (this binary, in child mode), with a private settings home,
// a chosen system locale and, when asked, a desktop portal on a private bus.

namespace {
// Global because a Qt pre-routine takes no arguments; childMain() fills it before the first run.
QStringList childAnswers;

// Qt calls this whenever an application object is constructed, so a second run in the same process
// gets a driver as well.
void createDriver()
{
    // The run answers help and version on a plain core application before
    // the GUI one exists; the dialogs the driver answers come with the latter.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        new StartupDriver(childAnswers, app);
}

// Relies on main() having checked that argc is at least 4, so argv[2] and argv[3] exist. If a run
// ends the process from inside, neither its result nor the settings are printed.
int childMain(int argc, char **argv)
{
    // argv: tst_startup --child <runs> <answers|-> [program arguments...]
    const int runs = std::atoi(argv[2]);
    // With "-" the list stays empty; splitting an empty string would give one empty answer
    // instead. "Yes,Ok" gives two answers.
    if (std::strcmp(argv[3], "-") != 0)
        childAnswers = QString::fromLatin1(argv[3]).split(QLatin1Char(','));
    // Drops the three arguments of child mode: "tst_startup --child 1 - --lang ru" becomes
    // "tst_startup --lang ru", a count of 3.
    std::vector<char *> args{argv[0]};
    for (int i = 4; i < argc; ++i)
        args.push_back(argv[i]);
    // Counted before the closing null pointer is added, since argc does not include it.
    int childArgc = static_cast<int>(args.size());
    args.push_back(nullptr);

    // Registered once, outside the loop: Qt keeps the routine for later application objects, and
    // adding it again would create two drivers.
    qAddPreRoutine(createDriver);
    for (int run = 0; run < runs; ++run) {
        // Every run gets the same arguments, which is how a test can see that a second run does
        // not repeat the reset question.
        const RunMode mode = runConfigurator(childArgc, args.data());
        std::printf("result=%d\n", int(mode));
        // Output to a pipe is buffered in blocks, so without the flush a crash in a later run
        // would lose this line.
        std::fflush(stdout);
    }
    // Opened by name and not by path, so it follows the XDG_CONFIG_HOME that the test set. It is
    // read after the last run, so the report holds the final state once, however many runs there
    // were.
    QSettings settings(QString::fromLatin1(kOrganisationName),
                       QString::fromLatin1(kApplicationName));
    for (const QString &key : settings.allKeys())
        std::printf("setting:%s=%s\n", qPrintable(key),
                    settings.value(key).toString().toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

using Report = QList<QPair<QString, QString>>;
using Settings = QMap<QString, QString>;

// What every reset case finds stored before the run.
const QMap<QString, QString> kSeeded{
    {"UI/Language", "ru"}, {"Port", "ttyACM0"}, {"PresetDir", "/tmp"}, {"RS485/Baud", "9600"}};

// Compared letter for letter with the reported style sheet, so even a changed blank in the
// program's text fails.
const QString kDarkToolTips = QStringLiteral(
    "QToolTip { color: #ffffff; background-color: #2a82da; border: 1px solid white; }");

// Keeps the order and the duplicates: two runs that each print a key give two entries, and a key
// that was not printed gives an empty list. Comparing with a list therefore checks the number of
// lines too.
QStringList values(const Report &report, const QString &key)
{
    QStringList found;
    for (const auto &entry : report)
        if (entry.first == key)
            found.append(entry.second);
    return found;
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy records the arguments of finished(), which needs this type known to the meta-type
    // system.
    void initTestCase() { qRegisterMetaType<QProcess::ExitStatus>(); }
    void init()
    {
        // Deletes the previous directory with its files, so no row sees settings stored by
        // another.
        home.reset(new QTemporaryDir);
        QVERIFY(home->isValid());
    }
    // Runs after a failed test too, so the bus daemon does not live on into the next row.
    void cleanup() { stopBus(); }

    void commandLine_data();
    void commandLine();
    void helpListsOptionsInOrder();
    void reset_data();
    void reset();
    void corruptStore_data();
    void corruptStore();
    void language_data();
    void language();
    void secondRunReusesFirstRun();
    void appearance_data();
    void appearance();
    void dfuShowsNoWindow();
    void windowNamesItsDesktopEntry();
    void rs485PortShowsNoWindow();
    void serialOptions_data();
    void serialOptions();

private:
    // The answers are separated by commas, and "-" means none.
    Report runChild(const QStringList &args, const QString &answers = QStringLiteral("-"),
                    int runs = 1, const QString &locale = QStringLiteral("en_US.UTF-8"));
    void seedSettings(const QMap<QString, QString> &values);
    QString storePath() const;
    QProcessEnvironment programEnvironment() const;
    void startBus(uint colorScheme);
    void stopBus();

    // A pointer, so that init() can put a new directory in place for each row.
    QScopedPointer<QTemporaryDir> home;
    QProcess daemon;
    // Empty while no private bus is running; runChild() and stopBus() go by that.
    QString bus;
    // Created by startBus() and deleted by stopBus(), which also resets it to null.
    FakePortal *portal = nullptr;
};

// Starts this binary in child mode and parses its standard output. A child that hangs gives an
// empty report, so the caller then fails on the lines it misses.
Report TestStartup::runChild(const QStringList &args, const QString &answers, int runs,
                             const QString &locale)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Has to match storePath(), where the tests seed and inspect the store.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("HOME"), home->path());
    env.insert(QStringLiteral("LANG"), locale);
    // LC_ALL overrides any LC_ variables inherited from the tester's own session.
    env.insert(QStringLiteral("LC_ALL"), locale);
    // Without a private bus the child must not reach the real session bus, where the desktop's own
    // portal could report a dark theme.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               bus.isEmpty() ? QStringLiteral("disabled:") : bus);
    child.setProcessEnvironment(env);
    // Only standard output is parsed; warnings of the child go straight to the test's own error
    // output.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Set up before start(), so the signal cannot be missed.
    QSignalSpy finished(&child, &QProcess::finished);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--child"), QString::number(runs), answers} + args);
    // The event loop must run while waiting: the child may ask the portal.
    if (!finished.wait(60000)) {
        child.kill();
        // Waits for the killed process to end, so that QProcess is not destroyed while it still
        // runs.
        child.waitForFinished();
        qWarning("child did not finish: %s", child.readAllStandardOutput().constData());
        return {};
    }
    Report report;
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        // Splits at the first equals sign only: "setting:Port=a=b" gives the key "setting:Port"
        // and the value "a=b".
        const int eq = line.indexOf('=');
        // Skips lines without a key, such as the empty piece after the last line break. A key with
        // an empty value is kept.
        if (eq > 0)
            report.append({QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1))});
    }
    return report;
}

// For processes that may end themselves inside the first run. Unlike runChild() it leaves locale,
// HOME and bus as inherited; serialOptions() adds the last two itself.
QProcessEnvironment TestStartup::programEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home->filePath(QStringLiteral("config")));
    // Qt's parser ends the process with exit() from inside the first run, with
    // the application object still alive; in a sanitizer build that is not a
    // leak of ours.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return env;
}

// The place where QSettings on Linux looks for a store opened by these names when XDG_CONFIG_HOME
// is the "config" directory.
QString TestStartup::storePath() const
{
    return home->filePath(
        QStringLiteral("config/%1/%2.conf")
            .arg(QLatin1String(kOrganisationName), QLatin1String(kApplicationName)));
}

void TestStartup::seedSettings(const QMap<QString, QString> &values)
{
    // Goes out of scope at the end of the method, which writes the file before any child is
    // started.
    QSettings settings(storePath(), QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

// Puts a FakePortal that reports the given colour scheme on a bus of its own. It needs dbus-daemon
// on the search path.
void TestStartup::startBus(uint colorScheme)
{
    // With --nofork the daemon stays the process that QProcess started, so stopBus() can kill it.
    // The address goes to descriptor 1, standard output, where it is read below.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    QVERIFY(daemon.waitForStarted());
    // The daemon prints its address some time after it has started, so this waits for a full line.
    QTRY_VERIFY(daemon.canReadLine());
    bus = QString::fromUtf8(daemon.readLine().trimmed());
    // stopBus() disconnects by this same connection name.
    QDBusConnection connection = QDBusConnection::connectToBus(bus, QStringLiteral("portal"));
    QVERIFY(connection.isConnected());
    portal = new FakePortal(colorScheme, this);
    // The object is in place before the service name is taken, so a client that finds the name
    // also finds the object.
    QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal,
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
}

// Also runs after tests that started no bus; each step then finds nothing to do.
void TestStartup::stopBus()
{
    if (!bus.isEmpty())
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    delete portal;
    portal = nullptr;
    if (daemon.state() != QProcess::NotRunning) {
        daemon.kill();
        // The process must have ended before the next row can start the same QProcess again.
        daemon.waitForFinished();
    }
    // From here on runChild() passes "disabled:" again.
    bus.clear();
}

void TestStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("display");
    QTest::newRow("version") << QStringList{"--version"} << true << "Vorlan2 2.2.0" << true;
    QTest::newRow("help") << QStringList{"--help"} << true
                          << "Tessel Vorlan2 (fw >= 2.0) configuration utility" << true;
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << false << "Unknown option 'bogus'" << true;
    QTest::newRow("missing value")
        << QStringList{"--lang"} << false << "Missing value after '--lang'" << true;
    // From a terminal without any display: no platform plug-in can start.
    QTest::newRow("version without a display")
        << QStringList{"--version"} << true << "Vorlan2 2.2.0" << false;
    // The expected text is an option name, which stays the same in whatever language the help is
    // printed.
    QTest::newRow("help without a display")
        << QStringList{"-h", "--lang", "ru"} << true << "--ignore-dark" << false;
}

// These end before any window exists, so the real executable is run as is.
void TestStartup::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(bool, succeeds);
    QFETCH(QString, expected);
    QFETCH(bool, display);
    QProcess program;
    QProcessEnvironment env = programEnvironment();
    if (!display) {
        // QT_QPA_PLATFORM goes as well: a test run often sets it to a plug-in that works without a
        // display, which would hide the case.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
    }
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VORLAN2_EXE), args);
    QVERIFY(program.waitForFinished(30000));
    // Both channels are joined, so a row need not say where its text is printed.
    const QString output =
        QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    // Checked first, because the exit code means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode() == 0, succeeds);
    QVERIFY2(output.contains(expected), qPrintable(output));
    if (!succeeds) // nothing was stored: the run ended before the settings store was opened
        QVERIFY(!QFileInfo::exists(home->filePath(QStringLiteral("config/tesselworks.com"))));
}

void TestStartup::helpListsOptionsInOrder()
{
    QProcess program;
    program.setProcessEnvironment(programEnvironment());
    program.start(QStringLiteral(VORLAN2_EXE), {QStringLiteral("--help")});
    QVERIFY(program.waitForFinished(30000));
    // Column padding is Qt's; compare on the text with runs of blanks folded.
    const QString help = QString::fromUtf8(program.readAllStandardOutput()).simplified();
    // Entries without a description leave the wording open and check just the place of the option.
    const QStringList order{
        "--version",
        "--help",
        "--ignore-dark Ignore the system-wide dark theme setting.",
        "-l, --lang <lang> Set UI language to <lang>.",
        "-r, --reset Reset all settings.",
        "-d, --dfu Run in DFU mode.",
        "--rs485-port <port>",
        "-b, --baud <baud> Baud <rate> (default: 115200).",
        "-p, --parity <parity> Parity (none,odd,even; default: none)",
        "-s, --stop <stops> Stop bits (1,1.5,2; default: 1)",
        "-a, --address <address> Pre-select the device address (default: ask)."};
    // Starts at -1 so that the first search begins at 0.
    int position = -1;
    for (const QString &entry : order) {
        // Searches behind the start of the previous hit. With that at 40, an entry that stands
        // only at 12 is not found and gives -1, so the one comparison below catches both a missing
        // and a misplaced option.
        const int at = help.indexOf(entry, position + 1);
        QVERIFY2(at > position, qPrintable(entry + QLatin1String(" not in order in: ") + help));
        position = at;
    }
}

void TestStartup::reset_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<Settings>("expected");
    // One answer is enough: after "No" there is no second box, and the seeded values must all
    // survive.
    QTest::newRow("no keeps everything") << QStringList{"--reset"} << "No" << kSeeded;
    // The run's system locale is ru_RU.
    QTest::newRow("yes clears all, stores system language")
        << QStringList{"-r"} << "Yes,Ok" << QMap<QString, QString>{{"UI/Language", "ru_RU"}};
    // The result is "ru" and not the system's "ru_RU", so the option has to take effect after the
    // store was cleared.
    QTest::newRow("yes then lang") << QStringList{"--reset", "--lang", "ru"} << "Yes,Ok"
                                   << QMap<QString, QString>{{"UI/Language", "ru"}};
}

void TestStartup::reset()
{
    QFETCH(QStringList, args);
    QFETCH(QString, answers);
    QFETCH(Settings, expected);
    seedSettings(kSeeded);
    // A Russian system: the question must still be in English.
    const Report report = runChild(args, answers, 1, QStringLiteral("ru_RU.UTF-8"));
    const QStringList boxes = values(report, QStringLiteral("box"));
    QVERIFY(!boxes.isEmpty());
    QCOMPARE(boxes.first(), QStringLiteral("Reset settings|Are you sure you want to reset "
                                           "<b>all</b> settings?<br>This operation cannot be "
                                           "undone!"));
    // value(1) gives an empty string when there is no second box, so the comparison fails instead
    // of reading past the end.
    if (answers.startsWith(QLatin1String("Yes")))
        QCOMPARE(boxes.value(1), QStringLiteral("Reset settings|Settings have been cleared"));
    else
        QCOMPARE(boxes.size(), 1);
    // Both boxes came before the window.
    QCOMPARE(values(report, QStringLiteral("window")).size(), 1);
    QCOMPARE(values(report, QStringLiteral("result")), QStringList{"0"});

    // The whole map is compared, so a seeded key that outlives the reset is noticed. The prefix
    // "setting:" is 8 characters long, which turns "setting:Port" into "Port".
    QMap<QString, QString> stored;
    for (const auto &entry : report)
        if (entry.first.startsWith(QLatin1String("setting:")))
            stored.insert(entry.first.mid(8), entry.second);
    QCOMPARE(stored, expected);
}

void TestStartup::corruptStore_data()
{
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("answers");

    // A string list that claims 2^30 entries, as Qt serializes one.
    const QByteArray hugeList = "@Variant(\\0\\0\\0\\v@\\0\\0\\0)";
    QTest::newRow("under Port") << "[General]\nPort=" + hugeList + "\nPresetDir=/tmp\n"
                                << QStringList() << "-";
    QTest::newRow("under UI/Language") << "[UI]\nLanguage=" + hugeList + "\n"
                                       << QStringList() << "-";
    QTest::newRow("reset") << "[General]\nPort=" + hugeList + "\n"
                           << QStringList{"--reset"} << "Yes,Ok";
}

// A store that Qt cannot read without aborting is set aside, and the program
// starts from defaults, with or without a reset.
void TestStartup::corruptStore()
{
    QFETCH(QByteArray, store);
    QFETCH(QStringList, args);
    QFETCH(QString, answers);
    // QFile creates the file but not its directories, and nothing else has made them in this fresh
    // home.
    QVERIFY(QDir().mkpath(QFileInfo(storePath()).path()));
    QFile file(storePath());
    // Written as raw bytes, because QSettings would escape the leading @ and store harmless text.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(store) == store.size());
    file.close();

    const Report report = runChild(args, answers);
    QCOMPARE(values(report, QStringLiteral("window")), QStringList{"Vorlan2"});
    QCOMPARE(values(report, QStringLiteral("result")), QStringList{"0"});
    // Without arguments there is no box at all, so the store is set aside without a question. With
    // --reset there are the question and the confirmation.
    QCOMPARE(values(report, QStringLiteral("box")).size(), args.isEmpty() ? 0 : 2);
    QStringList stored;
    for (const auto &entry : report)
        if (entry.first.startsWith(QLatin1String("setting:")))
            stored << entry.first.mid(8) + QLatin1Char('=') + entry.second;
    // Just the language of the default en_US locale is left: even the readable PresetDir of the
    // first row is not carried over.
    QCOMPARE(stored, QStringList{"UI/Language=en_US"});
    QFile setAside(storePath() + QLatin1String(".corrupt"));
    QVERIFY(setAside.open(QIODevice::ReadOnly));
    // The old store must survive byte for byte under its new name.
    QCOMPARE(setAside.readAll(), store);
}

void TestStartup::language_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("russian");
    QTest::newRow("first start on a Russian system") << QStringList{} << "ru_RU.UTF-8"
                                                     << "ru_RU" << true;
    QTest::newRow("first start on an English system") << QStringList{} << "en_US.UTF-8"
                                                      << "en_US" << false;
    QTest::newRow("lang ru") << QStringList{"--lang", "ru"} << "en_US.UTF-8"
                             << "ru" << true;
    QTest::newRow("lang ru_RU") << QStringList{"-l", "ru_RU"} << "en_US.UTF-8"
                                << "ru_RU" << true;
    QTest::newRow("lang en on a Russian system") << QStringList{"--lang", "en"} << "ru_RU.UTF-8"
                                                 << "en" << false;
    // The window is English though the system is Russian: the language asked for wins over the
    // system's even when there is no translation for it.
    QTest::newRow("language without a translation stored as given")
        << QStringList{"--lang", "sr_Latn_RS"} << "ru_RU.UTF-8"
        << "sr_Latn_RS" << false;
    // No locale name: ignored, and the first start stores the system's.
    QTest::newRow("no locale name") << QStringList{"--lang", "Klingon"} << "ru_RU.UTF-8"
                                    << "ru_RU" << true;
    QTest::newRow("file pattern") << QStringList{"--lang", "*"} << "en_US.UTF-8"
                                  << "en_US" << false;
    // Treated like the other values that name no locale: it is ignored and the system's en_US is
    // stored.
    QTest::newRow("64 KiB") << QStringList{"--lang", QString(65536, QLatin1Char('r'))}
                            << "en_US.UTF-8"
                            << "en_US" << false;
}

void TestStartup::language()
{
    QFETCH(QStringList, args);
    QFETCH(QString, locale);
    QFETCH(QString, stored);
    QFETCH(bool, russian);
    const Report report = runChild(args, QStringLiteral("-"), 1, locale);
    QCOMPARE(values(report, QStringLiteral("setting:UI/Language")), QStringList{stored});
    const QStringList connect = values(report, QStringLiteral("connect"));
    // Checked before first(), which must not be called on an empty list.
    QCOMPARE(connect.size(), 1);
    // "&Connect" is the English text of the button, so any other text counts as Russian here.
    QCOMPARE(connect.first() != QLatin1String("&Connect"), russian);
}

void TestStartup::secondRunReusesFirstRun()
{
    startBus(1); // dark desktop
    // The first run hands over (as after a firmware update) and a second run
    // follows in the same process: no second reset question, same language,
    // the dark palette on the new application object and icons that render.
    const Report report =
        runChild({QStringLiteral("--reset"), QStringLiteral("--lang"), QStringLiteral("ru")},
                 QStringLiteral("No"), 2);
    // The --reset option is still among the arguments of the second run, yet just one box may
    // appear.
    QCOMPARE(values(report, QStringLiteral("box")).size(), 1);
    QCOMPARE(values(report, QStringLiteral("result")), (QStringList{"0", "0"}));
    const QStringList connect = values(report, QStringLiteral("connect"));
    // One entry per run, so both at() calls below are within range.
    QCOMPARE(connect.size(), 2);
    QVERIFY(connect.at(0) != QLatin1String("&Connect"));
    QCOMPARE(connect.at(1), connect.at(0));
    QCOMPARE(values(report, QStringLiteral("icon")), (QStringList{"glyph", "glyph"}));
    QCOMPARE(values(report, QStringLiteral("style")), (QStringList{kDarkToolTips, kDarkToolTips}));
    QCOMPARE(values(report, QStringLiteral("windowColor")), (QStringList{"#353535", "#353535"}));
}

void TestStartup::appearance_data()
{
    QTest::addColumn<int>("scheme"); // -1: no portal on the bus
    QTest::addColumn<bool>("ignoreDark");
    QTest::addColumn<bool>("dark");
    QTest::newRow("no portal") << -1 << false << false;
    // Of the scheme values only 1 gives a dark window; 0, 2 and a missing portal leave it light.
    QTest::newRow("no preference") << 0 << false << false;
    QTest::newRow("prefers dark") << 1 << false << true;
    QTest::newRow("prefers light") << 2 << false << false;
    QTest::newRow("dark ignored") << 1 << true << false;
}

void TestStartup::appearance()
{
    QFETCH(int, scheme);
    QFETCH(bool, ignoreDark);
    QFETCH(bool, dark);
    // With -1 no bus is started, and the value never reaches the unsigned parameter, where it
    // would become 4294967295.
    if (scheme >= 0)
        startBus(uint(scheme));
    const Report report =
        runChild(ignoreDark ? QStringList{QStringLiteral("--ignore-dark")} : QStringList{});
    QCOMPARE(values(report, QStringLiteral("dark")), QStringList{dark ? "1" : "0"});
    // The icons follow the theme: white on the dark window, black on the light one.
    QCOMPARE(values(report, QStringLiteral("iconColor")),
             QStringList{dark ? "#ffffff" : "#000000"});
    const QStringList window = values(report, QStringLiteral("windowColor"));
    QCOMPARE(window.size(), 1);
    if (dark) {
        QCOMPARE(window.first(), QStringLiteral("#353535"));
        QCOMPARE(values(report, QStringLiteral("style")), QStringList{kDarkToolTips});
    } else {
        // The light colour depends on the platform's palette, so the test just rules out the dark
        // one.
        QVERIFY(window.first() != QLatin1String("#353535"));
        // One entry with empty text: the style line is printed, with nothing after the equals
        // sign.
        QCOMPARE(values(report, QStringLiteral("style")), QStringList{QString()});
    }
    QCOMPARE(values(report, QStringLiteral("icon")), QStringList{"glyph"});
}

void TestStartup::dfuShowsNoWindow()
{
    // Two runs, because the option stays among the arguments and must give the same result again
    // on a new application object.
    const Report report = runChild({QStringLiteral("--dfu")}, QStringLiteral("-"), 2);
    QCOMPARE(values(report, QStringLiteral("result")), (QStringList{"2", "2"}));
    QVERIFY(values(report, QStringLiteral("window")).isEmpty());
}

// The desktop matches a window to the installed .desktop entry by file name.
void TestStartup::windowNamesItsDesktopEntry()
{
    const QFileInfo entry(QStringLiteral(VORLAN2_DESKTOP_ENTRY));
    QVERIFY2(entry.isFile(), qPrintable(entry.filePath()));
    const Report report = runChild({});
    // completeBaseName() drops just the last suffix: "org.example.App.desktop" gives
    // "org.example.App", where baseName() would stop at "org".
    QCOMPARE(values(report, QStringLiteral("desktopFile")), QStringList{entry.completeBaseName()});
}

// Like "dfu": straight to the updater, which then works on that port.
void TestStartup::rs485PortShowsNoWindow()
{
    // Expects the same result as --dfu, 2, in both runs.
    const Report report = runChild({QStringLiteral("--rs485-port"), QStringLiteral("ttyUSB0")},
                                   QStringLiteral("-"), 2);
    QCOMPARE(values(report, QStringLiteral("result")), (QStringList{"2", "2"}));
    QVERIFY(values(report, QStringLiteral("window")).isEmpty());
}

void TestStartup::serialOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::addColumn<Settings>("stored");

    // Hexadecimal and upper case are accepted: 0x1F is 16 + 15 = 31. Parity and stop bits are
    // stored as numbers that match the QSerialPort enums, 2 for even parity and 3 for one and a
    // half stop bits.
    QTest::newRow("all four") << QStringList{"--address", "0x1F",  "--parity", "EVEN",
                                             "--baud",    "19200", "--stop",   "1.5"}
                              << QString()
                              << Settings{{"RS485/Address", "31"},
                                          {"RS485/Parity", "2"},
                                          {"RS485/Baud", "19200"},
                                          {"RS485/StopBits", "3"}};
    // A refused command line stores nothing, not even its valid address.
    QTest::newRow("invalid parity after an address")
        << QStringList{"--baud", "9600", "--parity", "mark", "-a", "7"}
        << QStringLiteral("Invalid parity value mark") << Settings();
    // The valid address stands first and must still not be stored, so all values have to be
    // checked before the first one is written.
    QTest::newRow("address, then a rate of 0")
        << QStringList{"--address", "9", "--baud", "0"} << QStringLiteral("Invalid baudrate 0")
        << Settings();
    // One above 255, the highest number that fits into a byte.
    QTest::newRow("invalid address")
        << QStringList{"--address", "256"} << QStringLiteral("Invalid address 256") << Settings();
}

// Stored in the first run; an invalid value ends the process as a command-line
// error does, before any window, with nothing stored.
void TestStartup::serialOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    QFETCH(Settings, stored);

    // Does not use runChild(), which returns neither the exit code nor the error output.
    QProcess child;
    QProcessEnvironment env = programEnvironment();
    env.insert(QStringLiteral("HOME"), home->path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--child"), QStringLiteral("1"), QStringLiteral("-")} +
                    args);
    // A plain wait is enough, as there is no portal here that would need this process's event
    // loop.
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    QCOMPARE(child.exitCode() == 0, error.isEmpty());
    // Holds for the valid row as well, since any text contains the empty string.
    QVERIFY2(errors.contains(error), qPrintable(errors));
    // A window only when the options were all valid.
    QCOMPARE(output.contains(QLatin1String("window=")), error.isEmpty());

    // Reads the file itself and not the child's "setting:" lines, because a refused run ends the
    // process before childMain() prints them.
    QSettings settings(
        home->filePath(QStringLiteral("config/%1/%2.conf")
                           .arg(QLatin1String(kOrganisationName), QLatin1String(kApplicationName))),
        QSettings::IniFormat);
    Settings rs485;
    // Limits the comparison to this group, so the language stored at the first start does not
    // matter. Inside a group the keys lose their prefix, which is put back below: "Address"
    // becomes "RS485/Address".
    settings.beginGroup(QStringLiteral("RS485"));
    for (const QString &key : settings.allKeys())
        rs485.insert(QStringLiteral("RS485/") + key, settings.value(key).toString());
    QCOMPARE(rs485, stored);
}

int main(int argc, char **argv)
{
    // Decided before any application object exists, because the configurator creates its own and
    // Qt allows one at a time. The count ensures that the runs and the answers are there to be
    // read.
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argc, argv);
    // A core application is enough here, since the windows open in the child processes.
    QCoreApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
