#include "deviceids.h"
#include "rs485adapterdevice.h"
#include "rs485buslab.h"
#include "serialportcatalog.h"
#include "serialportio.h"

#include <QSerialPortInfo>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(QList<SerialPortEntry>)

// The port list as the lab's two USB serial devices show it: the Vorlan2 fan
// emulator and a USB RS-485 adapter of another maker.

namespace {
SerialPortEntry entry(const QString &name, bool vorlan2)
{
    SerialPortEntry e;
    e.portName = name;
    e.isVorlan2 = vorlan2;
    return e;
}
} // namespace

class TestSerialPortCatalogLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void entries();
    void sameAsQtsList();
    void presenceFollowsPlugging();
    void nothingPluggedIn();
    void preselect_data();
    void preselect();

private:
    std::unique_ptr<Rs485BusLab> lab;
};

void TestSerialPortCatalogLab::initTestCase()
{
    lab = std::make_unique<Rs485BusLab>(QList<quint8>{1});
    QVERIFY2(lab->isValid(), qPrintable(lab->errorString()));
}

void TestSerialPortCatalogLab::cleanupTestCase()
{
    lab.reset();
}

void TestSerialPortCatalogLab::entries()
{
    const QList<SerialPortEntry> ports = SerialPortCatalog::list();
    QStringList names;
    const SerialPortEntry *fan = nullptr;
    const SerialPortEntry *adapter = nullptr;
    for (const SerialPortEntry &e : ports) {
        names << e.portName;
        if (e.portName == lab->lab().fanPortName())
            fan = &e;
        if (e.portName == lab->portName())
            adapter = &e;
    }
    // The plain name list is the catalog's, in the same order.
    QCOMPARE(listSerialPorts(), names);
    QVERIFY2(fan && adapter, qPrintable(names.join(QLatin1Char(','))));

    QCOMPARE(fan->systemLocation, lab->lab().fanSystemLocation());
    QVERIFY(fan->hasIds);
    QCOMPARE(fan->vendorId, DeviceIds::kVendorId);
    QCOMPARE(fan->productId, DeviceIds::kFanEmulatorProductId);
    QCOMPARE(fan->serialNumber, QStringLiteral("VL2F-000417"));
    QVERIFY(fan->isVorlan2);

    QVERIFY(adapter->hasIds);
    QCOMPARE(adapter->vendorId,
             quint16(QByteArray(Rs485AdapterDevice::kVendorIdHex).toUShort(nullptr, 16)));
    QCOMPARE(adapter->productId,
             quint16(QByteArray(Rs485AdapterDevice::kProductIdHex).toUShort(nullptr, 16)));
    QVERIFY(!adapter->isVorlan2);
}

// The catalog asks udev for the non-virtual ttys only; what it gives must be
// Qt's own list of every tty, field by field and in the same order, also
// after the fan went and came back.
void TestSerialPortCatalogLab::sameAsQtsList()
{
    for (int round = 0; round < 2; ++round) {
        QList<SerialPortEntry> qts;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
            if (info.portName() != QLatin1String("COM1"))
                qts << SerialPortCatalog::entryFor(info);
        }
        const QList<SerialPortEntry> ours = SerialPortCatalog::list();
        QCOMPARE(ours.size(), qts.size());
        QVERIFY(ours.size() >= 2);
        for (int i = 0; i < ours.size(); ++i) {
            const SerialPortEntry &a = ours.at(i);
            const SerialPortEntry &b = qts.at(i);
            QCOMPARE(a.portName, b.portName);
            QCOMPARE(a.systemLocation, b.systemLocation);
            QCOMPARE(a.description, b.description);
            QCOMPARE(a.manufacturer, b.manufacturer);
            QCOMPARE(a.serialNumber, b.serialNumber);
            QCOMPARE(a.hasIds, b.hasIds);
            QCOMPARE(a.vendorId, b.vendorId);
            QCOMPARE(a.productId, b.productId);
            QCOMPARE(a.isVorlan2, b.isVorlan2);
        }
        QVERIFY(!ours.constFirst().description.isEmpty());
        lab->lab().unplugFan();
        QVERIFY(lab->lab().plugFan());
    }
}

// What the window compares before it takes the list again: a fan that
// leaves or comes back changes it, and the same ports give the same text.
void TestSerialPortCatalogLab::presenceFollowsPlugging()
{
    const QByteArray name = lab->lab().fanPortName().toLatin1() + '/';
    const QByteArray plugged = SerialPortCatalog::presence();
    QVERIFY2(plugged.contains(name), plugged.constData());
    QCOMPARE(SerialPortCatalog::presence(), plugged);

    lab->lab().unplugFan();
    const QByteArray unplugged = SerialPortCatalog::presence();
    QVERIFY2(!unplugged.contains(name), unplugged.constData());
    QVERIFY(!unplugged.isEmpty());

    QVERIFY(lab->lab().plugFan());
    QCOMPARE(SerialPortCatalog::presence(), plugged);
}

// With no port plugged in the catalog's answer is the system's list, and a
// port plugged in again shows at once: the look at sysfs that may answer
// first never hides one. (The lab's sysfs has no virtual consoles, so the
// catalog asks Qt here; the sysfs shapes are tst_serialportcatalog's.)
void TestSerialPortCatalogLab::nothingPluggedIn()
{
    lab->lab().unplugFan();
    lab->unplugAdapter();
    QVERIFY(SerialPortCatalog::list().isEmpty());
    QCOMPARE(listSerialPorts(), QStringList());

    QVERIFY(lab->plugAdapter());
    QVERIFY(SerialPortCatalog::anyMayBeListed("/sys/class/tty", "/dev"));
    QCOMPARE(SerialPortCatalog::list().size(), 1);
    QCOMPARE(SerialPortCatalog::list().constFirst().portName, lab->portName());
    QVERIFY(lab->lab().plugFan());
    QCOMPARE(SerialPortCatalog::list().size(), 2);
}

void TestSerialPortCatalogLab::preselect_data()
{
    QTest::addColumn<QList<SerialPortEntry>>("ports");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");

    const QList<SerialPortEntry> oneFan = {entry("ttyUSB0", false), entry("ttyACM0", true)};
    QTest::newRow("stored port listed") << oneFan << "ttyUSB0"
                                        << "ttyUSB0";
    QTest::newRow("stored port gone") << oneFan << "ttyACM7"
                                      << "ttyACM0";
    QTest::newRow("nothing stored") << oneFan << ""
                                    << "ttyACM0";
    QTest::newRow("no fan") << QList<SerialPortEntry>{entry("ttyS4", false),
                                                      entry("ttyUSB0", false)}
                            << "ttyACM0"
                            << "ttyS4";
    QTest::newRow("two fans") << QList<SerialPortEntry>{entry("ttyUSB0", false),
                                                        entry("ttyACM0", true),
                                                        entry("ttyACM1", true)}
                              << ""
                              << "ttyUSB0";
    QTest::newRow("no ports") << QList<SerialPortEntry>() << "ttyACM0"
                              << "";
}

void TestSerialPortCatalogLab::preselect()
{
    QFETCH(QList<SerialPortEntry>, ports);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QCOMPARE(SerialPortCatalog::preselect(ports, stored), expected);
}

QTEST_GUILESS_MAIN(TestSerialPortCatalogLab)
#include "tst_serialportcatalog_lab.moc"
