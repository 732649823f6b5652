// The serial options of the command line: what each stores under "RS485",
// and where an invalid value stops.
#include "appidentity.h"
#include "rs485options.h"

#include <QCommandLineParser>
#include <QSettings>
#include <QtTest>

namespace {
using Stored = QVariantMap; // key -> value as the store reads it back

// Lists all keys in the store, not only those under RS485, so a value saved under an unexpected
// name fails the comparison too. The settings backend may hand numbers back as text, hence
// toInt(); text that is no number reads as 0.
Stored storedRs485()
{
    QSettings settings;
    Stored stored;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys)
        stored.insert(key, settings.value(key).toInt());
    return stored;
}
} // namespace

class TestUartOptions : public QObject
{
    Q_OBJECT

private slots:
    // QSettings() without arguments finds its store by the application's identity, so this has to
    // come before the first init().
    void initTestCase() { setCoreApplicationIdentity(); }
    // Qt Test calls this before each data row as well, so no row sees what an earlier one stored.
    void init() { QSettings().clear(); }

    void applyOptions_data();
    void applyOptions();
    void optionsSet_data();
    void optionsSet();
};

void TestUartOptions::applyOptions_data()
{
    // An empty error means the command line must be accepted. In the rows with an error, "before"
    // and "after" are the same map.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Stored>("before");
    QTest::addColumn<QString>("error");
    QTest::addColumn<Stored>("after");

    const QString address = QStringLiteral("RS485/Address");
    const QString parity = QStringLiteral("RS485/Parity");
    const QString baud = QStringLiteral("RS485/Baud");
    const QString stop = QStringLiteral("RS485/StopBits");

    QTest::newRow("none") << QStringList() << Stored() << QString() << Stored();
    // Parity and stop bits are stored as numbers that match QSerialPort's enums: even is 2, odd 3,
    // none 0; two stop bits are 2, one and a half 3.
    QTest::newRow("all four") << QStringList{"--address", "5",     "--parity", "even",
                                             "--baud",    "19200", "--stop",   "2"}
                              << Stored() << QString()
                              << Stored{{address, 5}, {parity, 2}, {baud, 19200}, {stop, 2}};
    QTest::newRow("short names") << QStringList{"-a", "0", "-p", "none", "-b", "300", "-s", "1"}
                                 << Stored() << QString()
                                 << Stored{{address, 0}, {parity, 0}, {baud, 300}, {stop, 1}};

    // Stored as a number, not as typed: 1 * 16 + 15 = 31.
    QTest::newRow("hexadecimal address")
        << QStringList{"--address", "0x1F"} << Stored() << QString() << Stored{{address, 31}};
    QTest::newRow("broadcast address")
        << QStringList{"--address", "255"} << Stored() << QString() << Stored{{address, 255}};
    // 256 is one past what a byte holds, and "0x" has no digits. The prefix counts only in lower
    // case: 0x1F passes above, 0X1F does not. "-1" reaches the check because the parser takes the
    // argument after --address as its value, dash or not.
    for (const char *bad : {"256", "0xZZ", "0x1G", "-1", "five", "0x", "0X1F"}) {
        QTest::addRow("address %s", bad)
            << QStringList{"--address", bad} << Stored()
            << QStringLiteral("Invalid address %1").arg(QLatin1String(bad)) << Stored();
    }

    QTest::newRow("parity in capitals")
        << QStringList{"--parity", "EVEN"} << Stored() << QString() << Stored{{parity, 2}};
    QTest::newRow("odd parity") << QStringList{"--parity", "Odd"} << Stored() << QString()
                                << Stored{{parity, 3}};
    // The message names the value in lower case, while an invalid address is repeated as typed.
    QTest::newRow("mark parity") << QStringList{"--parity", "MARK"} << Stored()
                                 << QStringLiteral("Invalid parity value mark") << Stored();

    // Not limited to the standard rates.
    QTest::newRow("any rate") << QStringList{"--baud", "74880"} << Stored() << QString()
                              << Stored{{baud, 74880}};
    QTest::newRow("baud with letters") << QStringList{"--baud", "12x"} << Stored()
                                       << QStringLiteral("Invalid baudrate 12x") << Stored();
    // Rates a port can use: 0 and 4294967295 were stored once.
    QTest::newRow("slowest rate") << QStringList{"--baud", "50"} << Stored() << QString()
                                  << Stored{{baud, 50}};
    QTest::newRow("fastest rate") << QStringList{"--baud", "12000000"} << Stored() << QString()
                                  << Stored{{baud, 12000000}};
    // 49 and 12000001 lie just outside the accepted range. 4294967296 would wrap to 0 in 32 bits.
    // Qt's own number parsing takes a leading plus or space, so the last two need a stricter check
    // than toInt() succeeding.
    for (const char *bad : {"0", "49", "12000001", "4294967295", "4294967296", "+9600", " 9600"}) {
        QTest::addRow("baud %s", bad)
            << QStringList{"--baud", bad} << Stored{{baud, 9600}}
            << QStringLiteral("Invalid baudrate %1").arg(QLatin1String(bad))
            << Stored{{baud, 9600}};
    }

    QTest::newRow("one and a half stop bits")
        << QStringList{"--stop", "1.5"} << Stored() << QString() << Stored{{stop, 3}};
    // The stored value stays what it was.
    QTest::newRow("three stop bits")
        << QStringList{"--stop", "3"} << Stored{{stop, 2}}
        << QStringLiteral("Invalid stop bits value 3") << Stored{{stop, 2}};

    // Address, parity, baud, stop bits: the first invalid one is named, and
    // a refused command line stores nothing at all.
    QTest::newRow("invalid parity, valid baud")
        << QStringList{"--baud", "9600", "--parity", "mark"} << Stored()
        << QStringLiteral("Invalid parity value mark") << Stored();
    // Address 7 is valid and is checked before the parity, yet it must not be stored: writing has
    // to wait until every option has passed.
    QTest::newRow("valid address, invalid parity")
        << QStringList{"--parity", "space", "--address", "7"} << Stored()
        << QStringLiteral("Invalid parity value space") << Stored();
    // The refusal comes from the last check, after 7 and 9600 have passed; the old address 3 must
    // survive.
    QTest::newRow("invalid stop bits last")
        << QStringList{"--stop", "0", "--baud", "9600", "--address", "7"} << Stored{{address, 3}}
        << QStringLiteral("Invalid stop bits value 0") << Stored{{address, 3}};
    // Rate and parity are both invalid, and the rate comes first on the command line. The parity
    // is named all the same, as the order of checks is fixed.
    QTest::newRow("address 9, rate 0, parity bogus")
        << QStringList{"--address", "9", "--baud", "0", "--parity", "bogus"} << Stored()
        << QStringLiteral("Invalid parity value bogus") << Stored();
}

void TestUartOptions::applyOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(Stored, before);
    QFETCH(QString, error);
    QFETCH(Stored, after);

    {
        // The block ends this object's life, which writes its values out before the options are
        // applied.
        QSettings settings;
        for (auto it = before.constBegin(); it != before.constEnd(); ++it)
            settings.setValue(it.key(), it.value());
    }
    QCommandLineParser parser;
    Rs485Options::addOptions(parser);
    // The first argument stands for the program name, which the parser skips. parse() returns
    // false on an error, where process() would end the test program.
    QVERIFY2(parser.parse(QStringList{"vorlan2"} + arguments), qPrintable(parser.errorText()));

    QString message = QStringLiteral("untouched");
    QCOMPARE(Rs485Options::applyOptions(parser, &message), error.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(message, error);
    QCOMPARE(storedRs485(), after);
}

void TestUartOptions::optionsSet_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("set");

    QTest::newRow("none") << QStringList() << false;
    QTest::newRow("another option") << QStringList{"--other"} << false;
    // Each option alone must be enough to count as set.
    for (const char *option : {"--baud=9600", "--address=1", "--stop=2", "--parity=odd"})
        QTest::newRow(option) << QStringList{option} << true;
}

void TestUartOptions::optionsSet()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, set);

    QCommandLineParser parser;
    Rs485Options::addOptions(parser);
    // Without this the parser would refuse "--other" as unknown, and the row could not show that a
    // foreign option does not count.
    parser.addOption(QCommandLineOption(QStringLiteral("other")));
    QVERIFY(parser.parse(QStringList{"vorlan2"} + arguments));
    QCOMPARE(Rs485Options::optionsSet(parser), set);
    // Defaults for the help text, whatever was given.
    if (!set)
        QCOMPARE(parser.value(QStringLiteral("baud")), QStringLiteral("115200"));
}

QTEST_GUILESS_MAIN(TestUartOptions)
#include "tst_uartoptions.moc"
