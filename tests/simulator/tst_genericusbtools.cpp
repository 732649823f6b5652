#include "bootloaderdescriptors.h"
#include "devicelab.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

// The lab's bootloader as tools that nobody here wrote see it (usbutils'
// lsusb and usbhid-dump): they read sysfs, libusb and hidraw on their own
// terms, so what they print shows whether the lab looks like a machine.
class TestGenericUsbTools : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DeviceLab> m_lab;
    QString m_lsusb;
    QString m_usbhidDump;

    // Runs a tool in the lab (the preload and the testbed are inherited);
    // its standard output, and its errors in *errors.
    QString run(const QString &program, const QStringList &arguments, QString *errors, int *status)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
        }
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        *errors = QString::fromUtf8(process.readAllStandardError());
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The report descriptor as usbhid-dump prints it: 16 bytes a line,
    // upper-case hexadecimal, each byte after a blank.
    static QString dumped(const QByteArray &bytes)
    {
        QString text;
        for (int i = 0; i < bytes.size(); ++i) {
            text += QStringLiteral(" %1").arg(quint8(bytes.at(i)), 2, 16, QLatin1Char('0'));
            if (i % 16 == 15 || i == bytes.size() - 1)
                text += QLatin1Char('\n');
        }
        return text.toUpper();
    }

    // The text a hidraw ioctl with a length returns, and that length.
    static QByteArray hidrawText(int fd, unsigned long request, int *returned)
    {
        char buffer[256] = {};
        *returned = ::ioctl(fd, request, buffer);
        return QByteArray(buffer);
    }

private slots:
    void initTestCase()
    {
        m_lsusb = QStandardPaths::findExecutable(QStringLiteral("lsusb"));
        m_usbhidDump = QStandardPaths::findExecutable(QStringLiteral("usbhid-dump"));
        if (m_lsusb.isEmpty() || m_usbhidDump.isEmpty())
            QSKIP("usbutils is not installed (scripts/install-deps.sh installs it)");
        m_lab = std::make_unique<DeviceLab>(DeviceLab::Fan | DeviceLab::Bootloader);
        QVERIFY2(m_lab->isValid(), qPrintable(m_lab->errorString()));
    }
    void cleanupTestCase() { m_lab.reset(); }

    // Every string whole (sysfs attributes end with a newline, which lsusb
    // cuts off), the standard requests answered, and the kernel's HID driver
    // holding its interface, so that lsusb cannot read the report descriptor
    // as on any machine where usbhid is bound.
    void lsusbVerbose()
    {
        QString errors;
        int status = -1;
        const QString out =
            run(m_lsusb, {QStringLiteral("-v"), QStringLiteral("-d"), QStringLiteral("1209:7a32")},
                &errors, &status);
        QCOMPARE(status, 0);
        QVERIFY2(out.startsWith(QStringLiteral("\nBus 002 Device 005: ID 1209:7a32 Tessel Works TS "
                                               "DFU Interface\n")),
                 qPrintable(out));
        for (const char *line : {"iManufacturer           1 Tessel Works\n",
                                 "iProduct                2 TS DFU Interface\n",
                                 "iSerial                 3 VL2F-000417\n",
                                 "Device Status:     0x0000\n", "(Bus Powered)\n"}) {
            QVERIFY2(out.contains(QLatin1String(line)), line);
        }
        QVERIFY2(out.contains(QStringLiteral("Report Descriptors: \n           ** UNAVAILABLE **")),
                 qPrintable(out));
        QVERIFY2(!errors.contains(QStringLiteral("cannot read")), qPrintable(errors));
    }

    // The tree hangs every device below its bus's root hub, with the
    // attributes lsusb -t reads and the interfaces' drivers.
    void lsusbTree()
    {
        QString errors;
        int status = -1;
        const QString out = run(m_lsusb, {QStringLiteral("-t")}, &errors, &status);
        QCOMPARE(status, 0);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        for (const char *pattern :
             {"/:  Bus 02\\.Port 1: Dev 1, Class=root_hub, Driver=xhci_hcd/4p, 480M\n"
              "    \\|__ Port 1: Dev 5, If 0, Class=[^,]*, Driver=usbhid, 12M\n"
              "    \\|__ Port 1: Dev 5, If 1, Class=[^,]*, Driver=, 12M\n",
              "/:  Bus 01\\.Port 1: Dev 1, Class=root_hub, Driver=xhci_hcd/4p, 480M\n"
              "    \\|__ Port \\d+: Dev \\d+, If 0, Class=[^,]*, Driver=cdc_acm, 12M\n"}) {
            QVERIFY2(out.contains(QRegularExpression(QLatin1String(pattern))), qPrintable(out));
        }
    }

    // usbhid-dump detaches the HID driver, claims the interface, reads the
    // report descriptor and binds the driver again; twice, as the driver is
    // back after the first.
    void usbhidDump()
    {
        for (int round = 0; round < 2; ++round) {
            QString errors;
            int status = -1;
            const QString out = run(m_usbhidDump,
                                    {QStringLiteral("-d"), QStringLiteral("1209:7a32"),
                                     QStringLiteral("-e"), QStringLiteral("descriptor")},
                                    &errors, &status);
            QCOMPARE(status, 0);
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
            QVERIFY2(out.startsWith(QStringLiteral("002:005:000:DESCRIPTOR")), qPrintable(out));
            QVERIFY2(out.contains(dumped(BootloaderDescriptors::hidReport())), qPrintable(out));
        }
    }

    // What the kernel's hidraw driver tells about the device: its name,
    // where it sits and its serial number, cut to the caller's buffer.
    void hidrawNames()
    {
        const QByteArray node = "/dev/" + m_lab->bootloaderNodeName().toLatin1();
        const int fd = ::open(node.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        int returned = 0;
        QCOMPARE(hidrawText(fd, HIDIOCGRAWNAME(256), &returned),
                 QByteArray("Tessel Works TS DFU Interface"));
        QCOMPARE(returned, 30);
        QCOMPARE(hidrawText(fd, HIDIOCGRAWPHYS(256), &returned),
                 QByteArray("usb-0000:00:14.0-1/input0"));
        QCOMPARE(hidrawText(fd, HIDIOCGRAWUNIQ(256), &returned), QByteArray("VL2F-000417"));
        QCOMPARE(hidrawText(fd, HIDIOCGRAWNAME(5), &returned), QByteArray("Tesse"));
        QCOMPARE(returned, 5);
        ::close(fd);
    }
};

QTEST_GUILESS_MAIN(TestGenericUsbTools)
#include "tst_genericusbtools.moc"
