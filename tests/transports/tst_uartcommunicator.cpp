// The RS-485 link on a real (emulated) port: a USB RS-485 adapter of the
// device lab with UART bootloaders on the bus behind it.
#include "appidentity.h"
#include "rs485buslab.h"
#include "uartbootloadertiming.h"
#include "uartcommunicator.h"

#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {
const QByteArray kIdentify = QByteArray::fromHex("06");
} // namespace

class TestUartCommunicator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sends();
    void queuesEachFrameWithOneSignal_data();
    void queuesEachFrameWithOneSignal();
    void waitsForTheNextFrameOnly();
    void waitWithoutLimit();
    void zeroWaitNeverWaits();
    void lineSpeed();
    void portName();
    void removedAdapterClosesTheLink();

private:
    void makeLab(const QList<quint8> &addresses, int baud = 115200);
    bool identify(UARTCommunicator &link, quint8 address);
    void injectFault(const QString &fault);

    std::unique_ptr<Rs485BusLab> m_lab;
};

void TestUartCommunicator::initTestCase()
{
    setCoreApplicationIdentity();
}

void TestUartCommunicator::init()
{
    QSettings().clear();
    makeLab({5});
}

void TestUartCommunicator::cleanup()
{
    m_lab.reset();
}

void TestUartCommunicator::makeLab(const QList<quint8> &addresses, int baud)
{
    m_lab.reset();
    m_lab = std::make_unique<Rs485BusLab>(addresses);
    QVERIFY2(m_lab->isValid(), qPrintable(m_lab->errorString()));
    m_lab->bus().setBaud(baud);
    for (UartBootloaderModel *device : m_lab->bus().bootloaders())
        device->setTiming(UartBootloaderTiming::instant());
}

void TestUartCommunicator::injectFault(const QString &fault)
{
    QString why;
    QVERIFY2(m_lab->bus().injectFault(fault, &why), qPrintable(why));
}

// One identify and its reply, as the updater's setup does it.
bool TestUartCommunicator::identify(UARTCommunicator &link, quint8 address)
{
    return link.sendto(address, kIdentify) && link.waitMessageReady(50) && link.pending();
}

void TestUartCommunicator::sends()
{
    UARTCommunicator link;
    // Closed: nothing goes out.
    QVERIFY(!link.sendPattern());
    QVERIFY(!link.sendto(5, kIdentify));
    QVERIFY(link.open(m_lab->portName()));
    QVERIFY(link.sendPattern());
    link.setTarget(5);
    QVERIFY(link.send(QByteArray::fromHex("03")));
    UARTMessage toAll;
    toAll.payload = kIdentify;
    QVERIFY(link.sendto(toAll));
    // The length byte cannot carry it.
    QVERIFY(!link.sendto(5, QByteArray(256, '\0')));
    QVERIFY(QTest::qWaitFor([&] { return m_lab->bus().hostFrames().size() == 2; }, 2000));
    QTest::qWait(50);

    const QList<UARTMessage> frames = m_lab->bus().hostFrames();
    QCOMPARE(frames.size(), 2);
    QCOMPARE(frames[0].address, uint8_t(5));
    QCOMPARE(frames[0].payload, QByteArray::fromHex("03"));
    QCOMPARE(frames[1].address, UARTMessage::kBroadcast);
    QCOMPARE(frames[1].payload, kIdentify);
    // The pattern and the two frames, nothing of the refused one.
    QCOMPARE(m_lab->bus().bytesFromHost(), 8 + 5 + 5);
}

void TestUartCommunicator::queuesEachFrameWithOneSignal_data()
{
    QTest::addColumn<QList<quint8>>("devices");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QList<quint8>>("repliesFrom");

    // A scan at 921600: each device answers in a slot of its own address.
    QTest::newRow("two devices, in address order")
        << QList<quint8>{2, 1} << QString() << QList<quint8>{1, 2};
    QTest::newRow("a reply in pieces")
        << QList<quint8>{1} << QStringLiteral("split=5") << QList<quint8>{1};
    QTest::newRow("noise before a reply")
        << QList<quint8>{1} << QStringLiteral("stray=9") << QList<quint8>{1};
    QTest::newRow("a bad checksum, then a good frame")
        << QList<quint8>{1, 2} << QStringLiteral("1/badsum") << QList<quint8>{2};
}

void TestUartCommunicator::queuesEachFrameWithOneSignal()
{
    QFETCH(QList<quint8>, devices);
    QFETCH(QString, fault);
    QFETCH(QList<quint8>, repliesFrom);

    makeLab(devices, 921600);
    if (!fault.isEmpty())
        injectFault(fault);
    UARTCommunicator link;
    QSignalSpy frames(&link, &UARTCommunicator::readyRead);
    SerialPortSettings line;
    line.baud = 921600;
    QVERIFY(link.open(m_lab->portName(), line));
    QVERIFY(link.sendto(UARTMessage::kBroadcast, kIdentify));
    // The slots of addresses 1 and 2 are 5 ms each at this rate.
    QTest::qWait(200);

    QCOMPARE(frames.size(), repliesFrom.size());
    QCOMPARE(link.queue(), repliesFrom.size());
    for (const quint8 address : repliesFrom) {
        const UARTMessage reply = link.get();
        QCOMPARE(reply.address, address);
        QCOMPARE(reply.payload.size(), UartBootloaderModel::kIdentityBytes);
    }
    // An empty queue gives the no-message value and stays empty.
    QVERIFY(link.get().isNone());
    QCOMPARE(link.queue(), 0);
}

void TestUartCommunicator::waitsForTheNextFrameOnly()
{
    UARTCommunicator link;
    QVERIFY(link.open(m_lab->portName()));
    QVERIFY(identify(link, 5));
    QCOMPARE(link.queue(), 1);

    // The queued reply does not end a wait: only the next frame does, here
    // one that comes 300 ms late.
    injectFault(QStringLiteral("late=300000"));
    QVERIFY(link.sendto(5, kIdentify));
    QVERIFY(link.waitMessageReady(1000));
    QCOMPARE(link.queue(), 2);

    // Nothing comes from an address without a device.
    link.drop();
    QCOMPARE(link.queue(), 0);
    QVERIFY(link.sendto(6, kIdentify));
    QVERIFY(!link.waitMessageReady(10));
    QCOMPARE(link.queue(), 0);
}

void TestUartCommunicator::waitWithoutLimit()
{
    UARTCommunicator link;
    QVERIFY(link.open(m_lab->portName()));
    // 800 ms: past what a short wait allows (its limit and 500 ms)...
    injectFault(QStringLiteral("late*2=800000"));
    QVERIFY(link.sendto(5, kIdentify));
    QVERIFY(!link.waitMessageReady(1));
    QTRY_COMPARE(link.queue(), 1);
    link.drop();
    // ...while a negative limit waits for the frame however long it takes.
    QVERIFY(link.sendto(5, kIdentify));
    QVERIFY(link.waitMessageReady(-1));
    QCOMPARE(link.queue(), 1);
}

void TestUartCommunicator::zeroWaitNeverWaits()
{
    UARTCommunicator link;
    QVERIFY(link.open(m_lab->portName()));
    QVERIFY(link.sendto(5, kIdentify));
    // The reply is there by now, but nobody has run the thread's events.
    QThread::msleep(100);
    QVERIFY(!link.waitMessageReady(0));
    QCOMPARE(link.queue(), 0);
    QVERIFY(link.waitMessageReady(1000));
    QVERIFY(link.waitMessageReady(0));
}

void TestUartCommunicator::lineSpeed()
{
    makeLab({5}, 9600);
    UARTCommunicator link;
    // The default rate: the devices hear noise.
    QVERIFY(link.open(m_lab->portName()));
    QVERIFY(!identify(link, 5));
    QVERIFY(m_lab->bus().garbledBytes() > 0);
    // A rate set while the port is open applies at once.
    link.setBaud(9600);
    QCOMPARE(link.baud(), 9600);
    QVERIFY(identify(link, 5));
    link.close();
    link.drop();

    // The rate given with open() is the line's; the link keeps no settings
    // of its own.
    SerialPortSettings line;
    line.baud = 9600;
    QVERIFY(link.open(m_lab->portName(), line));
    QVERIFY(identify(link, 5));
    QVERIFY(QSettings().allKeys().isEmpty());
}

void TestUartCommunicator::portName()
{
    UARTCommunicator link;
    link.setTarget(12);
    QCOMPARE(link.portName(), QString());
    QVERIFY(link.open(m_lab->portName()));
    QCOMPARE(link.portName(), m_lab->portName() + QStringLiteral(":12"));
    link.close();
    QVERIFY(!link.isOpen());
    QCOMPARE(link.portName(), QString());
}

void TestUartCommunicator::removedAdapterClosesTheLink()
{
    qRegisterMetaType<QSerialPort::SerialPortError>();
    UARTCommunicator link;
    QSignalSpy disconnected(&link, &UARTCommunicator::disconnected);
    QVERIFY(link.open(m_lab->portName()));
    QVERIFY(identify(link, 5));

    m_lab->unplugAdapter();
    QTRY_VERIFY(!link.isOpen());
    // Once as the port closes, once more for the error that closed it.
    QCOMPARE(disconnected.size(), 2);
    QVERIFY(!link.sendto(5, kIdentify));
    // What was received stays readable.
    QCOMPARE(link.queue(), 1);
    QCOMPARE(link.get().address, uint8_t(5));
}

QTEST_GUILESS_MAIN(TestUartCommunicator)
#include "tst_uartcommunicator.moc"
