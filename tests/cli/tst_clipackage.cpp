/*
 * Checks the parts of the command-line tool that work on files and arguments alone, by running it
 * as a child process and reading its exit status, standard output and standard error. Package
 * files are built with the firmware and data codecs, damaged where a row needs it, and written to
 * a temporary folder. The interface language in QSettings is state shared with the child process,
 * and expected messages are mostly English, so it is set before the first test and restored after
 * each row. Tests that feed the tool a package run it with --json and again without, because both
 * outputs carry promises.
 */
#include "appidentity.h"
#include "cliprocess.h"
#include "datapackagecodec.h"
#include "testfile.h"
#include "firmwarepackagecodec.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// The commands that need no device: the package header and the command line
// itself, run as the user runs them.
class TestCliPackage : public QObject
{
    Q_OBJECT

private slots:
    // English unless a case says otherwise: the store outlives a run.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to come before the first QSettings(): the default constructor finds its store by the
        // application's identity, and the child must read the same store.
        setCoreApplicationIdentity();
        QSettings().setValue(QStringLiteral("UI/Language"), QStringLiteral("en"));
    }
    // Runs after a failed row too, so a Russian setting left by language() cannot break the
    // English texts expected elsewhere.
    void cleanup() { QSettings().setValue(QStringLiteral("UI/Language"), QStringLiteral("en")); }
    void package_data();
    void package();
    void packageTextEscaped();
    void usage_data();
    void usage();
    void help();
    void commandHelp_data();
    void commandHelp();
    void language_data();
    void language();

private:
    QTemporaryDir m_dir;
};

void TestCliPackage::package_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    // Holds just the keys a row wants compared; it stays empty for a package that is refused.
    QTest::addColumn<QJsonObject>("expected");

    const QByteArray firmware = FirmwarePackageCodec::build(
        0x56320001, QStringLiteral("Vorlan2 fw 3.3Z"), QByteArray(5000, '\x5a'));
    QTest::newRow("firmware") << firmware << 0
                              << QJsonObject{{"kind", "firmware"},
                                             {"board", "0x56320001"},
                                             {"text", "Vorlan2 fw 3.3Z"},
                                             {"imageSize", 5000}};
    // "fw 1" is four bytes, which Base64 normally ends with two "=" signs, so leaving out the
    // padding really changes the file.
    QTest::newRow("firmware, text of an older packer")
        << FirmwarePackageCodec::build(0x4C520001, QStringLiteral("fw 1"), QByteArray(7, '\1'),
                                       FirmwarePackageCodec::Base64Padding::Omitted)
        << 0
        << QJsonObject{
               {"kind", "firmware"}, {"board", "0x4C520001"}, {"text", "fw 1"}, {"imageSize", 7}};
    // Block addresses are reported as text with eight hex digits, 0x100 as "0x00000100", while
    // sizes stay numbers.
    QTest::newRow("data")
        << DataPackageCodec::build(QStringLiteral("calibration"),
                                   {{0x100, QByteArray(64, '\2')}, {0x800, QByteArray(8, '\3')}})
        << 0
        << QJsonObject{{"kind", "data"},
                       {"text", "calibration"},
                       {"blocks", QJsonArray{QJsonObject{{"address", "0x00000100"}, {"size", 64}},
                                             QJsonObject{{"address", "0x00000800"}, {"size", 8}}}}};
    // Refused as the updater refuses them, before any device is involved.
    QTest::newRow("text past the end") << firmware.left(20) << 2 << QJsonObject();
    // The header and text are whole here; the empty image alone is the reason for the refusal.
    QTest::newRow("no image") << FirmwarePackageCodec::build(1, QStringLiteral("abcd"), {}) << 2
                              << QJsonObject();
    // The text is bounded (64 KiB encoded) before a byte of it is read.
    const QString longest(49152, QLatin1Char('t'));
    // Base64 turns 3 bytes into 4 characters: 49152 / 3 * 4 = 65536, exactly the bound.
    QTest::newRow("longest text")
        << FirmwarePackageCodec::build(0x56320001, longest, QByteArray(4, '\1')) << 0
        << QJsonObject{{"kind", "firmware"}, {"text", longest}, {"imageSize", 4}};
    // One letter more needs another group of four, 65540 characters, and is refused.
    QTest::newRow("text too long")
        << FirmwarePackageCodec::build(0x56320001, longest + QLatin1Char('t'), QByteArray(4, '\1'))
        << 2 << QJsonObject();
    QTest::newRow("data text too long")
        << DataPackageCodec::build(longest + QLatin1Char('t'), {{0x100, QByteArray(4, '\2')}}) << 2
        << QJsonObject();
    QTest::newRow("neither kind") << QByteArray(64, 'x') << 2 << QJsonObject();
    QTest::newRow("empty file") << QByteArray() << 2 << QJsonObject();
    // The block alone claims 64 bytes, so it cannot fit in a file cut to 40.
    QTest::newRow("data entry past the end")
        << DataPackageCodec::build(QStringLiteral("t"), {{0x100, QByteArray(64, '\2')}}).left(40)
        << 2 << QJsonObject();
}

// Runs the same file twice, first for the JSON result and then for the text, and expects the same
// exit status both times.
void TestCliPackage::package()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QJsonObject, expected);
    // Rows share one file name, so each overwrites the package of the row before.
    const QString path = writeTestFile(m_dir.filePath(QStringLiteral("p.dfu")), bytes);
    QVERIFY(!path.isEmpty());

    CliProcess cli;
    QCOMPARE(cli.run({QStringLiteral("package"), path, QStringLiteral("--json")}), status);
    bool allJson = false;
    // The result is the one event: this command reports no progress, even for a refused package.
    QCOMPARE(cli.events(&allJson).size(), 1);
    QVERIFY(allJson);
    const QJsonObject result = cli.resultEvent();
    QCOMPARE(result.value("command").toString(), QStringLiteral("package"));
    QCOMPARE(result.value("status").toInt(), status);
    QCOMPARE(result.value("ok").toBool(), status == 0);
    // Goes through the expected keys rather than the result's, so a row may leave out facts such
    // as the board, and a refused row compares nothing here.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        QCOMPARE(result.value(it.key()), it.value());
    if (status != 0) {
        // Said once for the user, and carried in the result for scripts.
        QVERIFY(!result.value("error").toString().isEmpty());
        QVERIFY(cli.standardError().contains(result.value("error").toString()));
    }

    // Without --json the same facts as text, nothing else on standard output.
    QCOMPARE(cli.run({QStringLiteral("package"), path}), status);
    // The refusal is told on standard error, so redirected output stays empty.
    if (status == 0)
        QVERIFY2(cli.standardOutput().contains(expected.value("text").toString()),
                 qPrintable(cli.standardOutput()));
    else
        QVERIFY(cli.standardOutput().isEmpty());
}

// The package text is the package maker's: printed with its control
// characters escaped, it cannot set the title or forge a line of the tool.
void TestCliPackage::packageTextEscaped()
{
    // Ends with a typed backslash and "x1b", which has to come out differently from the real
    // escape character before "[2J".
    const QString text = QStringLiteral(
        "fw\x1b]0;title\x07\nVL2F-000417: firmware X written and started\x1b[2J\\x1b");
    const QString path =
        writeTestFile(m_dir.filePath(QStringLiteral("e.dfu")),
                      FirmwarePackageCodec::build(0x56320001, text, QByteArray(4, '\1')));
    CliProcess cli;
    QCOMPARE(cli.run({QStringLiteral("package"), path, QStringLiteral("--json")}), 0);
    // JSON has its own escaping, so a script gets the text back unchanged; the tool's escaping is
    // for the text output.
    QCOMPARE(cli.resultEvent().value("text").toString(), text);

    QCOMPARE(cli.run({QStringLiteral("package"), path}), 0);
    const QStringList lines = cli.standardOutput().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A line break let through from the package text would make a fifth line.
    QCOMPARE(lines.size(), 4);
    // The real escape character becomes \x1b with one backslash, the typed one gets its backslash
    // doubled, so the two cannot be confused.
    QCOMPARE(lines.at(2), QStringLiteral("Text: fw\\x1b]0;title\\x07\\nVL2F-000417: firmware X "
                                         "written and started\\x1b[2J\\\\x1b"));
}

void TestCliPackage::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList() << "No command given.";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "Unknown command: frobnicate";
    // Echoed as typed, not as Qt names it.
    QTest::newRow("unknown option")
        << QStringList{"package", "--bogus", "x.dfu"} << "Unknown option: --bogus\n";
    // The newline in the expected text ends the line right after "=1", so the value has to be
    // echoed with the option and nothing may follow it.
    QTest::newRow("unknown option with a value")
        << QStringList{"flash", "x.dfu", "--bogus=1"} << "Unknown option: --bogus=1\n";
    // Spans two lines: after the error comes the pointer to the help of the command that was
    // typed.
    QTest::newRow("unknown single-dash option")
        << QStringList{"status", "-q"} << "Unknown option: -q\n\"vorlan2-cli help status\"";
    QTest::newRow("help on an unknown command")
        << QStringList{"help", "frobnicate"} << "Unknown command: frobnicate";
    QTest::newRow("no file") << QStringList{"package"} << "Name one package file.";
    QTest::newRow("two files") << QStringList{"package", "a", "b"} << "Name one package file.";
    QTest::newRow("missing package")
        << QStringList{"package", "/nonexistent/x.dfu"} << "/nonexistent/x.dfu";
    QTest::newRow("directory") << QStringList{"package", "/"} << "not a regular file";
    // /dev/null can be opened and read like an empty file, so the refusal has to come from the
    // kind of file, not from a failed read.
    QTest::newRow("flash, device node")
        << QStringList{"flash", "/dev/null"} << "not a regular file";
    QTest::newRow("flash, missing file")
        << QStringList{"flash", "/nonexistent/x.dfu"} << "/nonexistent/x.dfu";
    // The file would be refused as well, yet the unknown transport has to be named.
    QTest::newRow("flash, unknown transport")
        << QStringList{"flash", "/dev/null", "--transport", "can"} << "Unknown transport can";
    QTest::newRow("option value missing") << QStringList{"flash", "--transport"} << "transport";
}

void TestCliPackage::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    CliProcess cli;
    QCOMPARE(cli.run(arguments), 2);
    QVERIFY2(cli.standardError().contains(message), qPrintable(cli.standardError()));
    // Holds for a bare call too: the hint that no command was given is an error, not help output.
    QVERIFY(cli.standardOutput().isEmpty());
}

void TestCliPackage::help()
{
    CliProcess cli;
    // The three spellings have to pass the same checks, with status 0 and nothing on standard
    // error.
    for (const QStringList &arguments :
         {QStringList{"--help"}, QStringList{"help"}, QStringList{"help", "help"}}) {
        QCOMPARE(cli.run(arguments), 0);
        QVERIFY(cli.standardOutput().startsWith(QStringLiteral("Usage: vorlan2-cli [--json]")));
        QVERIFY(cli.standardError().isEmpty());
        // Every command, its summary in one column.
        QSet<int> columns;
        for (const char *command : {"ports", "status", "read", "write", "reset", "monitor", "flash",
                                    "package", "history", "doctor", "help"}) {
            // The match runs from the line break to the last space before the summary, so its
            // length marks the column. "ports" with five spaces and "monitor" with three both give
            // 13.
            const QRegularExpressionMatch line =
                QRegularExpression(QStringLiteral("\n  %1 +").arg(command))
                    .match(cli.standardOutput());
            QVERIFY2(line.hasMatch(), qPrintable(command));
            columns << line.capturedLength();
        }
        // A set keeps equal lengths once, so one element means that the summaries line up.
        QCOMPARE(columns.size(), 1);
    }
}

void TestCliPackage::commandHelp_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage");
    QTest::addColumn<QStringList>("options");
    // Shared by "flash --help" and "help flash", which have to show the same options.
    const QStringList flash{"--transport", "--port",      "--serial", "--all",
                            "--wait",      "--no-launch", "--baud",   "--parity",
                            "--stop",      "--address",   "--json",   "--lang"};
    QTest::newRow("flash --help") << QStringList{"flash", "--help"}
                                  << "vorlan2-cli flash FILE.dfu [OPTIONS]" << flash;
    QTest::newRow("help flash") << QStringList{"help", "flash"}
                                << "vorlan2-cli flash FILE.dfu [OPTIONS]" << flash;
    // Options a command takes may be left out of a row: the test looks for the ones listed and
    // does not object to others.
    QTest::newRow("write -h") << QStringList{"write", "-h"} << "vorlan2-cli write FILE [OPTIONS]"
                              << QStringList{"--port", "--all", "--wait", "--flags", "--force"};
    QTest::newRow("help ports") << QStringList{"help", "ports"} << "vorlan2-cli ports [OPTIONS]"
                                << QStringList{"--rs485", "--baud", "--parity", "--stop"};
    // "-o, --output" includes the short name and so pins it; for a plain "--output" the pattern
    // would accept the line with or without one.
    QTest::newRow("--help before the command")
        << QStringList{"--help", "read"} << "vorlan2-cli read [OPTIONS]"
        << QStringList{"--port", "-o, --output"};
}

// A command's help: its usage line and every option it takes, the
// descriptions in one column.
void TestCliPackage::commandHelp()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);
    QFETCH(QStringList, options);
    CliProcess cli;
    QCOMPARE(cli.run(arguments), 0);
    QVERIFY(cli.standardError().isEmpty());
    const QString help = cli.standardOutput();
    // The line break is part of the comparison, so the usage line must end there.
    QVERIFY2(help.startsWith(QStringLiteral("Usage: ") + usage + QLatin1Char('\n')),
             qPrintable(help));
    QSet<int> columns;
    for (const QString &option : options) {
        // "  -b, --baud <baud>   Baud <rate> ...": where the description starts.
        const QRegularExpressionMatch line =
            QRegularExpression(QStringLiteral("\n  (-\\w, )?%1( <[^>]+>)? +\\S")
                                   .arg(QRegularExpression::escape(option)))
                .match(help);
        QVERIFY2(line.hasMatch(), qPrintable(option + QLatin1Char('\n') + help));
        // The match ends on the first character of the description, which is taken off again. For
        // the line above: line break, 22 characters and the "B" make 24, so 23 is stored.
        // Requiring that character also fails an option without a description.
        columns << line.capturedLength() - 1;
    }
    QCOMPARE(columns.size(), 1);
}

// The stored language of the windows applies, and --lang overrides it for
// one run without storing anything.
void TestCliPackage::language_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("options");
    // The error for a missing file serves as the probe: it is translated and needs neither a
    // package nor a device.
    QTest::addColumn<QString>("message");
    // Stored with a country, while --lang below is given the bare "ru"; both lead to the Russian
    // text.
    QTest::newRow("stored ru") << "ru_RU" << QStringList() << "Нет такого файла";
    QTest::newRow("stored en") << "en" << QStringList() << "No such file";
    QTest::newRow("--lang ru") << "en" << QStringList{"--lang", "ru"} << "Нет такого файла";
    QTest::newRow("--lang=en over ru") << "ru" << QStringList{"--lang=en"} << "No such file";
    // A value that is no language falls back to English, not to the stored Russian.
    QTest::newRow("--lang nonsense") << "ru" << QStringList{"--lang", "*"} << "No such file";
}

void TestCliPackage::language()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QSettings().setValue(QStringLiteral("UI/Language"), stored);
    // Writes the change out before the child process starts and reads the store.
    QSettings().sync();

    CliProcess cli;
    // The options stand before the command, and a choice of language does not alter the status of
    // the error.
    QCOMPARE(cli.run(options + QStringList{"package", "/nonexistent.dfu"}), 2);
    QVERIFY2(cli.standardError().contains(message), qPrintable(cli.standardError()));
    // The stored value is the same after a run with --lang; cleanup() then puts English back.
    QCOMPARE(QSettings().value(QStringLiteral("UI/Language")).toString(), stored);
}

QTEST_GUILESS_MAIN(TestCliPackage)
#include "tst_clipackage.moc"
