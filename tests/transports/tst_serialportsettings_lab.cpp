#include "devicelab.h"
#include "serialfandevice.h"
#include "serialportio.h"
#include "serialportsettings.h"

#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The serial port functions against a real (emulated) port: what is opened,
// with which line parameters, and what the store holds afterwards.

namespace {
using Values = QVariantHash; // key suffix ("/Baud", ...) -> value; a missing suffix is absent

// baud, data bits, parity, flow control, stop bits
using Line = QList<int>;

const QString kGroup = QStringLiteral("RS485");
const QStringList kSuffixes = {"/Baud", "/Bits", "/Parity", "/FlowCtrl", "/StopBits"};
const Line k8N1 = {115200, 8, 0, 0, 1};
const Values kDefaultsStored = {
    {"/Baud", "115200"}, {"/Bits", "8"}, {"/Parity", "0"}, {"/FlowCtrl", "0"}, {"/StopBits", "1"}};

// What the file holds under the group, as text, read by a fresh store object
// so that only what really reached the file counts.
Values storedValues(const QString &fileName, const QString &group = kGroup)
{
    QSettings settings(fileName, QSettings::IniFormat);
    Values v;
    for (const QString &suffix : kSuffixes) {
        if (settings.contains(group + suffix))
            v.insert(suffix, settings.value(group + suffix).toString());
    }
    return v;
}

Line lineOf(const QSerialPort &port)
{
    return {port.baudRate(QSerialPort::Input), int(port.dataBits()), int(port.parity()),
            int(port.flowControl()), int(port.stopBits())};
}

// One command and its reply line over the opened port.
QByteArray exchange(QSerialPort &port, const QByteArray &command)
{
    port.write(command + '\n');
    port.waitForBytesWritten(1000);
    QByteArray reply;
    while (!reply.contains('\n') && port.waitForReadyRead(2000))
        reply += port.readAll();
    return reply;
}
} // namespace

class TestSerialPortSettingsLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Tessel Works"));
        QCoreApplication::setApplicationName(QStringLiteral("Vorlan2"));
    }
    void init();
    void cleanup();

    void storeForm_data();
    void storeForm();
    void hashForm_data();
    void hashForm();
    void nameNotAvailable_data();
    void nameNotAvailable();
    void busyPort_data();
    void busyPort();
    void portList();
    void com1IsHiddenButOpens();

private:
    void fillStore(const Values &given);

    // Declared before the lab: a device handed to the lab keeps a reference
    // to its model until the lab has gone.
    FanEmulatorModel com1Model;
    std::unique_ptr<DeviceLab> lab;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QSettings> store;
};

void TestSerialPortSettingsLab::init()
{
    lab = std::make_unique<DeviceLab>();
    QVERIFY2(lab->isValid(), qPrintable(lab->errorString()));
    lab->fan().setLatencyMicros(0);
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    store = std::make_unique<QSettings>(dir->filePath(QStringLiteral("store.ini")),
                                        QSettings::IniFormat);
}

void TestSerialPortSettingsLab::cleanup()
{
    store.reset();
    dir.reset();
    lab.reset();
}

// The given values under the group, plus a neighbour key that is never touched.
void TestSerialPortSettingsLab::fillStore(const Values &given)
{
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        store->setValue(kGroup + it.key(), it.value());
    store->setValue(kGroup + "/Address", 17);
    store->sync();
}

void TestSerialPortSettingsLab::storeForm_data()
{
    QTest::addColumn<Values>("given");
    QTest::addColumn<Line>("used");
    QTest::addColumn<Values>("storedAfter");

    const Values valid = {
        {"/Baud", 9600}, {"/Bits", 7}, {"/Parity", 2}, {"/FlowCtrl", 2}, {"/StopBits", 2}};
    const Values validText = {{"/Baud", "9600"},
                              {"/Bits", "7"},
                              {"/Parity", "2"},
                              {"/FlowCtrl", "2"},
                              {"/StopBits", "2"}};
    const auto with = [](Values v, const QString &suffix, const QVariant &value) {
        v.insert(suffix, value);
        return v;
    };

    QTest::newRow("no group: defaults stored") << Values() << k8N1 << kDefaultsStored;
    QTest::newRow("stored values used") << valid << Line{9600, 7, 2, 2, 2} << validText;
    QTest::newRow("bits 9") << with(valid, "/Bits", 9) << Line{9600, 8, 2, 2, 2}
                            << with(validText, "/Bits", "8");
    QTest::newRow("parity 1") << with(valid, "/Parity", 1) << Line{9600, 7, 0, 2, 2}
                              << with(validText, "/Parity", "0");
    QTest::newRow("stop bits 0") << with(valid, "/StopBits", 0) << Line{9600, 7, 2, 2, 1}
                                 << with(validText, "/StopBits", "1");
    QTest::newRow("stop bits 4") << with(valid, "/StopBits", 4) << Line{9600, 7, 2, 2, 1}
                                 << with(validText, "/StopBits", "1");
    QTest::newRow("flow control -1") << with(valid, "/FlowCtrl", -1) << Line{9600, 7, 2, 0, 2}
                                     << with(validText, "/FlowCtrl", "0");
    QTest::newRow("all four corrected")
        << Values{{"/Baud", 19200},
                  {"/Bits", 9},
                  {"/Parity", 1},
                  {"/FlowCtrl", -1},
                  {"/StopBits", 4}}
        << Line{19200, 8, 0, 0, 1} << with(kDefaultsStored, "/Baud", "19200");
    // A missing key is defaulted for this open only.
    QTest::newRow("baud present, bits missing")
        << Values{{"/Baud", 57600}, {"/Parity", 3}} << Line{57600, 8, 3, 0, 1}
        << Values{{"/Baud", "57600"}, {"/Parity", "3"}};
    // An empty baud counts as an uninitialised group: everything is reset first.
    QTest::newRow("baud empty") << with(valid, "/Baud", "") << k8N1 << kDefaultsStored;
}

void TestSerialPortSettingsLab::storeForm()
{
    QFETCH(Values, given);
    QFETCH(Line, used);
    QFETCH(Values, storedAfter);

    fillStore(given);
    QSerialPort port;
    QVERIFY2(openSerialPort(lab->fanPortName(), SerialPortSettings::load(*store, kGroup), port),
             qPrintable(port.errorString()));
    QVERIFY(port.isOpen());
    QCOMPARE(port.openMode(), QIODevice::ReadWrite);
    QCOMPARE(port.portName(), lab->fanPortName());
    QCOMPARE(lineOf(port), used);
    QCOMPARE(port.baudRate(QSerialPort::Output), used.at(0));

    store->sync();
    QCOMPARE(storedValues(store->fileName()), storedAfter);
    QCOMPARE(QSettings(store->fileName(), QSettings::IniFormat).value(kGroup + "/Address").toInt(),
             17);
}

void TestSerialPortSettingsLab::hashForm_data()
{
    QTest::addColumn<Values>("params");
    QTest::addColumn<QString>("group");
    QTest::addColumn<Line>("used");

    // The configurator's own call: the fan's line is always 115200 8N1.
    QTest::newRow("empty hash, empty group") << Values() << QString() << k8N1;
    QTest::newRow("values used") << Values{{"RS485/Baud", 38400},
                                           {"RS485/Bits", 6},
                                           {"RS485/Parity", 3},
                                           {"RS485/FlowCtrl", 1},
                                           {"RS485/StopBits", 2}}
                                 << kGroup << Line{38400, 6, 3, 1, 2};
    QTest::newRow("out of range") << Values{{"RS485/Bits", 9},
                                            {"RS485/Parity", 1},
                                            {"RS485/FlowCtrl", -1},
                                            {"RS485/StopBits", 4}}
                                  << kGroup << k8N1;
    QTest::newRow("stop bits 0, other group ignored")
        << Values{{"RS485/StopBits", 0}, {"Other/Bits", 5}} << kGroup << k8N1;
}

void TestSerialPortSettingsLab::hashForm()
{
    QFETCH(Values, params);
    QFETCH(QString, group);
    QFETCH(Line, used);

    QSettings appStore;
    appStore.clear();
    appStore.sync();
    const Values before = params;

    QSerialPort port;
    QVERIFY2(openSerialPort(lab->fanPortName(), SerialPortSettings::fromHash(params, group), port),
             qPrintable(port.errorString()));
    QVERIFY(port.isOpen());
    QCOMPARE(lineOf(port), used);
    QCOMPARE(port.baudRate(QSerialPort::Output), used.at(0));
    // The opened port is the fan's, and it talks.
    QCOMPARE(exchange(port, "I").left(1), QByteArray("I"));

    // Nothing written anywhere: not the caller's hash, not the application's store.
    QCOMPARE(params, before);
    appStore.sync();
    QCOMPARE(appStore.allKeys(), QStringList());
}

void TestSerialPortSettingsLab::nameNotAvailable_data()
{
    QTest::addColumn<QString>("name"); // "%1" is the lab's port name
    QTest::addColumn<bool>("unplugged");

    QTest::newRow("other case") << QStringLiteral("%1") << false;
    QTest::newRow("system location") << QStringLiteral("/dev/%1") << false;
    QTest::newRow("unplugged since listing") << QStringLiteral("%1") << true;
}

void TestSerialPortSettingsLab::nameNotAvailable()
{
    QFETCH(QString, name);
    QFETCH(bool, unplugged);

    name = name.arg(lab->fanPortName());
    if (unplugged) {
        QVERIFY(listSerialPorts().contains(name));
        lab->unplugFan();
    } else if (!name.startsWith(QLatin1Char('/'))) {
        name = name.toUpper();
    }
    QVERIFY(!listSerialPorts().contains(name));

    QSerialPort port;
    port.setBaudRate(4800);
    port.setDataBits(QSerialPort::Data7);

    QVERIFY(!openSerialPort(name, SerialPortSettings(), port));
    QVERIFY(!openSerialPort(name, SerialPortSettings::fromHash({{"RS485/Bits", 5}}, kGroup), port));

    QVERIFY(!port.isOpen());
    QVERIFY(port.portName().isEmpty());
    QCOMPARE(port.baudRate(), 4800);
    QCOMPARE(port.dataBits(), QSerialPort::Data7);
    QCOMPARE(port.error(), QSerialPort::NoError);

    // The real name still opens (after the fan is back).
    if (unplugged)
        QVERIFY(lab->plugFan());
    QVERIFY(openSerialPort(lab->fanPortName(), SerialPortSettings(), port));
}

void TestSerialPortSettingsLab::busyPort_data()
{
    QTest::addColumn<Values>("given");
    QTest::addColumn<Values>("storedAfter");

    QTest::newRow("no group") << Values() << kDefaultsStored;
    QTest::newRow("corrections") << Values{{"/Baud", 9600}, {"/Bits", 9}, {"/Parity", 1}}
                                 << Values{{"/Baud", "9600"}, {"/Bits", "8"}, {"/Parity", "0"}};
}

// Qt's serial port locks the device name; a second opener in the same process
// is refused like one in another process.
void TestSerialPortSettingsLab::busyPort()
{
    QFETCH(Values, given);
    QFETCH(Values, storedAfter);

    QSerialPort holder;
    QVERIFY2(openSerialPort(lab->fanPortName(), SerialPortSettings(), holder),
             qPrintable(holder.errorString()));

    fillStore(given);
    QSerialPort port;
    QVERIFY(!openSerialPort(lab->fanPortName(), SerialPortSettings::load(*store, kGroup), port));
    QVERIFY(!port.isOpen());
    // The caller words its own message from the port's error.
    QCOMPARE(port.error(), QSerialPort::PermissionError);
    QVERIFY(!port.errorString().isEmpty());
    store->sync();
    QCOMPARE(storedValues(store->fileName()), storedAfter);

    QSerialPort second;
    QVERIFY(!openSerialPort(lab->fanPortName(), SerialPortSettings(), second));
    QCOMPARE(second.error(), QSerialPort::PermissionError);

    // The holder is not disturbed, and once it lets go the port opens.
    QCOMPARE(exchange(holder, "I").left(1), QByteArray("I"));
    holder.close();
    QVERIFY2(openSerialPort(lab->fanPortName(), SerialPortSettings::load(*store, kGroup), port),
             qPrintable(port.errorString()));
}

void TestSerialPortSettingsLab::portList()
{
    const QString name = lab->fanPortName();
    QStringList systemNames;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        systemNames << info.portName();
    // Port names, not locations, in the system's order.
    QCOMPARE(listSerialPorts(), systemNames);
    QVERIFY2(listSerialPorts().contains(name), qPrintable(systemNames.join(',')));
    QVERIFY(!listSerialPorts().contains(lab->fanSystemLocation()));

    // An open port stays listed.
    QSerialPort port;
    QVERIFY(openSerialPort(name, SerialPortSettings(), port));
    QVERIFY(listSerialPorts().contains(name));
    port.close();

    lab->unplugFan();
    QVERIFY(!listSerialPorts().contains(name));
    QVERIFY(lab->plugFan());
    QVERIFY(listSerialPorts().contains(name));
}

// A second fan plugged in under the name of a PC's legacy port.
void TestSerialPortSettingsLab::com1IsHiddenButOpens()
{
    const QString com1 = QStringLiteral("COM1");
    // The emulated USB address and device number derive from the trailing
    // digits, so a lab whose fan got ttyACM1 (another lab holds ttyACM0) has
    // no room for COM1: umockdev aborts on the second device at that path.
    if (lab->fanPortName() == QLatin1String("ttyACM1"))
        QSKIP("the lab's fan took the USB address a COM1 device would need");
    com1Model.setLatencyMicros(0);
    QString error;
    QVERIFY2(lab->addDevice(std::make_unique<SerialFanDevice>(com1Model, com1), &error),
             qPrintable(error));

    bool systemHasIt = false;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        systemHasIt = systemHasIt || info.portName() == com1;
    QVERIFY(systemHasIt);

    const QStringList listed = listSerialPorts();
    QVERIFY(!listed.contains(com1));
    QVERIFY(listed.contains(lab->fanPortName()));

    QSerialPort port;
    QVERIFY(!openSerialPort(QStringLiteral("com1"), SerialPortSettings(), port));
    QVERIFY2(openSerialPort(com1, SerialPortSettings::load(*store, kGroup), port),
             qPrintable(port.errorString()));
    QCOMPARE(port.portName(), com1);
    QCOMPARE(exchange(port, "I").left(1), QByteArray("I"));
    QCOMPARE(com1Model.receivedCommands(), QList<QByteArray>{"I"});
    QVERIFY(lab->fan().receivedCommands().isEmpty());
}

QTEST_GUILESS_MAIN(TestSerialPortSettingsLab)
#include "tst_serialportsettings_lab.moc"
