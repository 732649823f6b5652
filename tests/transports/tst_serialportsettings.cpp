#include "serialportio.h"
#include "serialportsettings.h"

#include <QSerialPort>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Parameter handling of the serial port functions that needs no port. Opening
// real ports (the settings and hash forms end to end, the port list) is tested
// against the device lab.

namespace {
using Values = QVariantHash; // key suffix ("/Baud", ...) -> value; a missing suffix is absent

const QStringList kSuffixes = {"/Baud", "/Bits", "/Parity", "/FlowCtrl", "/StopBits"};

QList<int> asList(const SerialPortSettings &s)
{
    return {int(s.baud), s.dataBits, s.parity, s.flowControl, s.stopBits};
}

// What the store holds under the group, as strings (the native store keeps text).
Values storedValues(QSettings &settings, const QString &group)
{
    Values v;
    for (const QString &suffix : kSuffixes) {
        if (settings.contains(group + suffix))
            v.insert(suffix, settings.value(group + suffix).toString());
    }
    return v;
}

Values asStrings(const Values &values)
{
    Values v;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        v.insert(it.key(), it.value().toString());
    return v;
}
} // namespace

class TestSerialPortSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void validation_data();
    void validation();
    void defaultsWritten();
    void emptyGroupKeys();
    void appliedToPort();
    void unknownPortTouchesNothing();

private:
    QTemporaryDir *dir = nullptr;
    QSettings *store = nullptr;
};

void TestSerialPortSettings::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    store = new QSettings(dir->filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
}

void TestSerialPortSettings::cleanup()
{
    delete store;
    delete dir;
    store = nullptr;
    dir = nullptr;
}

void TestSerialPortSettings::validation_data()
{
    QTest::addColumn<Values>("given");
    QTest::addColumn<QList<int>>("used"); // baud, bits, parity, flow control, stop bits
    QTest::addColumn<Values>("storedAfter");

    const Values all = {
        {"/Baud", 115200}, {"/Bits", 8}, {"/Parity", 0}, {"/FlowCtrl", 0}, {"/StopBits", 1}};
    const auto with = [&all](const QString &suffix, const QVariant &value) {
        Values v = all;
        v.insert(suffix, value);
        return v;
    };
    const QList<int> defaults = {115200, 8, 0, 0, 1};

    QTest::newRow("nothing") << Values() << defaults << Values();
    QTest::newRow("all valid, unusual")
        << Values{{"/Baud", 9600}, {"/Bits", 5}, {"/Parity", 5}, {"/FlowCtrl", 2}, {"/StopBits", 3}}
        << QList<int>{9600, 5, 5, 2, 3}
        << Values{
               {"/Baud", 9600}, {"/Bits", 5}, {"/Parity", 5}, {"/FlowCtrl", 2}, {"/StopBits", 3}};
    QTest::newRow("even parity") << with("/Parity", 2) << QList<int>{115200, 8, 2, 0, 1}
                                 << with("/Parity", 2);
    QTest::newRow("space parity") << with("/Parity", 4) << QList<int>{115200, 8, 4, 0, 1}
                                  << with("/Parity", 4);
    QTest::newRow("bits 9") << with("/Bits", 9) << defaults << all;
    QTest::newRow("bits 4") << with("/Bits", 4) << defaults << all;
    QTest::newRow("parity 1") << with("/Parity", 1) << defaults << all;
    QTest::newRow("parity 6") << with("/Parity", 6) << defaults << all;
    QTest::newRow("stop bits 0") << with("/StopBits", 0) << defaults << all;
    QTest::newRow("stop bits 4") << with("/StopBits", 4) << defaults << all;
    QTest::newRow("flow control -1") << with("/FlowCtrl", -1) << defaults << all;
    QTest::newRow("flow control 3") << with("/FlowCtrl", 3) << defaults << all;
    QTest::newRow("bits not a number") << with("/Bits", "eight") << defaults << all;
    QTest::newRow("parity not a number") << with("/Parity", "none") << defaults << all;
    QTest::newRow("numbers as text")
        << with("/Bits", "7") << QList<int>{115200, 7, 0, 0, 1} << with("/Bits", "7");
    // Any rate some port offers is taken; one no port offers would reach the
    // driver as it is, or be taken for the default unseen.
    QTest::newRow("any baud") << with("/Baud", 1234567) << QList<int>{1234567, 8, 0, 0, 1}
                              << with("/Baud", 1234567);
    QTest::newRow("baud 0") << with("/Baud", 0) << defaults << all;
    QTest::newRow("baud beyond any port") << with("/Baud", "4294967295") << defaults << all;
    QTest::newRow("baud not a number") << with("/Baud", "fast") << defaults << all;
    // A missing key is defaulted for this open only.
    QTest::newRow("baud present, bits missing")
        << Values{{"/Baud", 57600}, {"/Parity", 3}} << QList<int>{57600, 8, 3, 0, 1}
        << Values{{"/Baud", 57600}, {"/Parity", 3}};
    QTest::newRow("several corrections at once")
        << Values{{"/Baud", 19200},
                  {"/Bits", 0},
                  {"/Parity", 1},
                  {"/FlowCtrl", 9},
                  {"/StopBits", -2}}
        << QList<int>{19200, 8, 0, 0, 1} << with("/Baud", 19200);
}

void TestSerialPortSettings::validation()
{
    QFETCH(Values, given);
    QFETCH(QList<int>, used);
    QFETCH(Values, storedAfter);

    const QString group = QStringLiteral("RS485");
    Values hash;
    for (auto it = given.cbegin(); it != given.cend(); ++it) {
        store->setValue(group + it.key(), it.value());
        hash.insert(group + it.key(), it.value());
    }
    // An unrelated key of the same group is never touched.
    store->setValue(group + "/Address", 17);

    // Hash form: same values, nothing written (the hash is the caller's).
    QCOMPARE(asList(SerialPortSettings::fromHash(hash, group)), used);

    // Store form: same values, corrections written back, missing keys left missing.
    QCOMPARE(asList(SerialPortSettings::fromStore(*store, group)), used);
    store->sync();
    QSettings reread(store->fileName(), QSettings::IniFormat);
    QCOMPARE(storedValues(reread, group), asStrings(storedAfter));
    QCOMPARE(reread.value(group + "/Address").toInt(), 17);

    // Another group is not read.
    QCOMPARE(asList(SerialPortSettings::fromStore(*store, QStringLiteral("Other"))),
             (QList<int>{115200, 8, 0, 0, 1}));
}

void TestSerialPortSettings::defaultsWritten()
{
    store->setValue(QStringLiteral("RS485/Bits"), 6);
    store->setValue(QStringLiteral("RS485/Address"), 3);
    writeDefaultPortSettings(*store, QStringLiteral("RS485"));
    QCOMPARE(
        storedValues(*store, QStringLiteral("RS485")),
        asStrings(Values{
            {"/Baud", 115200}, {"/Bits", 8}, {"/Parity", 0}, {"/FlowCtrl", 0}, {"/StopBits", 1}}));
    QCOMPARE(store->value(QStringLiteral("RS485/Address")).toInt(), 3);
    QCOMPARE(store->value(QStringLiteral("RS485/Baud")).toInt(), 115200);
}

// The keys are plain concatenations: an empty group gives "/Baud" and so on,
// which is how the configurator's empty hash reaches the defaults.
void TestSerialPortSettings::emptyGroupKeys()
{
    QCOMPARE(SerialPortSettings::baudKey(QString()), QStringLiteral("/Baud"));
    QCOMPARE(SerialPortSettings::stopBitsKey(QStringLiteral("RS485")),
             QStringLiteral("RS485/StopBits"));
    QCOMPARE(asList(SerialPortSettings::fromHash(QVariantHash(), QString())),
             (QList<int>{115200, 8, 0, 0, 1}));
    const QVariantHash params = {{"/Baud", 2400}, {"/Bits", 7}, {"RS485/Bits", 6}};
    QCOMPARE(asList(SerialPortSettings::fromHash(params, QString())),
             (QList<int>{2400, 7, 0, 0, 1}));
}

void TestSerialPortSettings::appliedToPort()
{
    SerialPortSettings s;
    s.baud = 38400;
    s.dataBits = 7;
    s.parity = QSerialPort::MarkParity;
    s.flowControl = QSerialPort::SoftwareControl;
    s.stopBits = QSerialPort::TwoStop;
    QSerialPort port;
    applySerialPortSettings(s, port);
    QCOMPARE(port.baudRate(QSerialPort::Input), 38400);
    QCOMPARE(port.baudRate(QSerialPort::Output), 38400);
    QCOMPARE(port.dataBits(), QSerialPort::Data7);
    QCOMPARE(port.parity(), QSerialPort::MarkParity);
    QCOMPARE(port.flowControl(), QSerialPort::SoftwareControl);
    QCOMPARE(port.stopBits(), QSerialPort::TwoStop);
    QVERIFY(!port.isOpen());
}

// A stale port name fails before anything is applied.
void TestSerialPortSettings::unknownPortTouchesNothing()
{
    const QString name = QStringLiteral("vorlan2-no-such-port");
    QSerialPort port;
    port.setBaudRate(4800);

    SerialPortSettings fiveBits;
    fiveBits.dataBits = 5;
    QVERIFY(!openSerialPort(name, fiveBits, port));
    QVERIFY(!openSerialPort(name, SerialPortSettings(), port));

    QVERIFY(!port.isOpen());
    QVERIFY(port.portName().isEmpty());
    QCOMPARE(port.baudRate(), 4800);
    QCOMPARE(port.dataBits(), QSerialPort::Data8);
    QVERIFY(!listSerialPorts().contains(name));
}

QTEST_GUILESS_MAIN(TestSerialPortSettings)
#include "tst_serialportsettings.moc"
