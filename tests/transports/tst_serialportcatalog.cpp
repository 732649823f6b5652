#include "serialportcatalog.h"

#include <QtTest>

#include <unistd.h>

// Which ttys of a sysfs tree may be serial ports, the check that spares the
// system's port list while nothing is plugged in. Each row builds a small
// tree of the shapes a desktop shows: a class link per tty into devices/,
// uevent files where udev sees a device, driver links.
class TestSerialPortCatalog : public QObject
{
    Q_OBJECT

private slots:
    void mayBeListed_data();
    void mayBeListed();
    void anyMayBeListed();

private:
    // Adds tty `name` at devices/<device>/tty/<name>; `device` gets a uevent
    // file and, when given, a driver link, unless it is under "virtual".
    static bool addTty(const QString &root, const QString &name, const QString &device,
                       const QString &driver = QString());
};

bool TestSerialPortCatalog::addTty(const QString &root, const QString &name, const QString &device,
                                   const QString &driver)
{
    QDir dir(root);
    const QString ttyDir = QStringLiteral("devices/%1/tty/%2").arg(device, name);
    if (!dir.mkpath(ttyDir) || !dir.mkpath(QStringLiteral("class/tty")))
        return false;
    QFile uevent(root + QStringLiteral("/devices/%1/tty/%2/uevent").arg(device, name));
    if (!uevent.open(QIODevice::WriteOnly))
        return false;
    if (!device.startsWith(QLatin1String("virtual"))) {
        QFile parentEvent(root + QStringLiteral("/devices/%1/uevent").arg(device));
        if (!parentEvent.open(QIODevice::WriteOnly))
            return false;
    }
    if (!driver.isEmpty() &&
        ::symlink(QByteArray("../../../bus/platform/drivers/" + driver.toLatin1()).constData(),
                  QFile::encodeName(root + QStringLiteral("/devices/%1/driver").arg(device))
                      .constData()) != 0)
        return false;
    const QByteArray target = "../../" + ttyDir.toLatin1();
    return ::symlink(target.constData(),
                     QFile::encodeName(root + QStringLiteral("/class/tty/") + name).constData()) ==
           0;
}

void TestSerialPortCatalog::mayBeListed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("listable");

    QTest::newRow("virtual console") << "tty3"
                                     << "virtual"
                                     << "" << false;
    QTest::newRow("USB ACM") << "ttyACM0"
                             << "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0"
                             << "cdc_acm" << true;
    QTest::newRow("USB serial, deeper") << "ttyUSB0"
                                        << "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0"
                                        << "ftdi_sio" << true;
    // A port of the 8250 driver is opened to see whether a UART is there:
    // this tree has no node for it.
    QTest::newRow("8250 without a UART") << "ttyS5"
                                         << "platform/serial8250"
                                         << "serial8250" << false;
    QTest::newRow("PnP serial port") << "ttyS0"
                                     << "pnp0/00:04"
                                     << "serial" << true;
    QTest::newRow("Bluetooth RFCOMM") << "rfcomm0"
                                      << "virtual"
                                      << "" << true;
    QTest::newRow("USB gadget") << "ttyGS0"
                                << "virtual"
                                << "" << true;
    QTest::newRow("null modem") << "tnt0"
                                << "virtual"
                                << "" << true;
}

void TestSerialPortCatalog::mayBeListed()
{
    QFETCH(QString, name);
    QFETCH(QString, device);
    QFETCH(QString, driver);
    QFETCH(bool, listable);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(addTty(root.path(), name, device, driver));
    const QByteArray classDir = QFile::encodeName(root.path() + QStringLiteral("/class/tty"));
    const QByteArray devDir = QFile::encodeName(root.path() + QStringLiteral("/dev"));
    QCOMPARE(SerialPortCatalog::mayBeListed(classDir, devDir, name.toLatin1()), listable);
    QCOMPARE(SerialPortCatalog::anyMayBeListed(classDir, devDir), listable);
}

// One listable tty among many virtual ones is enough; a tree sysfs does not
// show leaves the answer to the system's list.
void TestSerialPortCatalog::anyMayBeListed()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (int i = 0; i < 8; ++i)
        QVERIFY(addTty(root.path(), QStringLiteral("tty%1").arg(i), QStringLiteral("virtual")));
    const QByteArray classDir = QFile::encodeName(root.path() + QStringLiteral("/class/tty"));
    const QByteArray devDir = QFile::encodeName(root.path() + QStringLiteral("/dev"));
    QVERIFY(!SerialPortCatalog::anyMayBeListed(classDir, devDir));
    QVERIFY(addTty(root.path(), QStringLiteral("ttyACM3"), QStringLiteral("usb1/1-1/1-1:1.0")));
    QVERIFY(SerialPortCatalog::anyMayBeListed(classDir, devDir));
    QVERIFY(SerialPortCatalog::anyMayBeListed(classDir + "/missing", devDir));
}

QTEST_GUILESS_MAIN(TestSerialPortCatalog)
#include "tst_serialportcatalog.moc"
