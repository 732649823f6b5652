// The RS-485 frame codec: what goes on the wire for a payload, and how the
// receiver cuts whatever arrives into frames.
#include "uartframecodec.h"
#include "uartframereceiver.h"
#include "uartmessage.h"

#include <QtTest>

namespace {
using Frames = QVector<UARTMessage>;
using Chunks = QList<QByteArray>;

UARTMessage message(quint8 address, const QByteArray &payload)
{
    UARTMessage m;
    m.address = address;
    m.payload = payload;
    return m;
}

// Every chunk fed in turn: the frames each feed gave, joined, and the bytes left.
Frames feedAll(UARTFrameReceiver &receiver, const Chunks &chunks, QList<int> *framesPerFeed)
{
    Frames all;
    for (const QByteArray &chunk : chunks) {
        const Frames frames = receiver.feed(chunk);
        framesPerFeed->append(frames.size());
        all += frames;
    }
    return all;
}
} // namespace

class TestUartFrames : public QObject
{
    Q_OBJECT

private slots:
    void encodes_data();
    void encodes();
    void refusesOversizedPayload();
    void syncPattern();
    void receives_data();
    void receives();
    void longestPayloadBoundsTheWait();
    void receiverWithAShorterLimit();
};

void TestUartFrames::encodes_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("identify to 1")
        << 1 << QByteArray::fromHex("06") << QByteArray::fromHex("7e01010686");
    QTest::newRow("empty to all") << 255 << QByteArray() << QByteArray::fromHex("7e00ff7d");
    QTest::newRow("reply from 5") << 5 << QByteArray::fromHex("aa")
                                  << QByteArray::fromHex("7e0105aa2e");
    // No escaping: a marker inside the payload goes out as it is; the sum wraps.
    QTest::newRow("marker in payload")
        << 0x7e << QByteArray::fromHex("7e7e") << QByteArray::fromHex("7e027e7e7efa");
    QTest::newRow("set address 248")
        << 5 << QByteArray::fromHex("0101f8000000") << QByteArray::fromHex("7e06050101f800000083");
    QTest::newRow("longest payload")
        << 0 << QByteArray(255, '\x01')
        << QByteArray::fromHex("7eff00") + QByteArray(255, '\x01') + QByteArray::fromHex("7c");
}

void TestUartFrames::encodes()
{
    QFETCH(int, address);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, frame);
    QCOMPARE(UARTFrameCodec::encode(quint8(address), payload).toHex(' '), frame.toHex(' '));
    QCOMPARE(UARTFrameCodec::checksum(frame.constData(), frame.size() - 1),
             quint8(frame.at(frame.size() - 1)));
}

void TestUartFrames::refusesOversizedPayload()
{
    // The length byte cannot say 256: nothing of such a frame may go out.
    QVERIFY(UARTFrameCodec::encode(1, QByteArray(256, '\0')).isEmpty());
}

void TestUartFrames::syncPattern()
{
    QCOMPARE(UARTFrameCodec::syncPattern().toHex(' '), QByteArray("55 00 55 00 7e ff 7e ff"));
}

void TestUartFrames::receives_data()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<Frames>("expected");
    QTest::addColumn<QList<int>>("framesPerFeed");
    QTest::addColumn<int>("left");

    const QByteArray aaFrom5 = QByteArray::fromHex("7e0105aa2e");
    const Frames one{message(5, "\xaa")};
    QTest::newRow("stray bytes before")
        << Chunks{QByteArray::fromHex("00117e0105aa2e")} << one << QList<int>{1} << 0;
    QTest::newRow("split in three")
        << Chunks{QByteArray::fromHex("7e"), QByteArray::fromHex("0105"),
                  QByteArray::fromHex("aa2e")}
        << one << QList<int>{0, 0, 1} << 0;
    QTest::newRow("two in one read")
        << Chunks{aaFrom5 + UARTFrameCodec::encode(6, "\x01\x02")}
        << Frames{message(5, "\xaa"), message(6, "\x01\x02")} << QList<int>{2} << 0;
    QTest::newRow("bad checksum, then a good frame")
        << Chunks{QByteArray::fromHex("7e0105aa2f") + aaFrom5} << one << QList<int>{1} << 0;
    // A bad frame goes whole, markers inside it included: the frame hidden in
    // its payload is not seen.
    QTest::newRow("frame inside a bad frame")
        << Chunks{QByteArray::fromHex("7e05") + '\x09' + aaFrom5 + '\x00'} << Frames()
        << QList<int>{0} << 0;
    QTest::newRow("no marker at all")
        << Chunks{QByteArray::fromHex("0011223344")} << Frames() << QList<int>{0} << 0;
    QTest::newRow("lone marker at the end")
        << Chunks{aaFrom5 + QByteArray::fromHex("7e")} << one << QList<int>{1} << 1;
    QTest::newRow("marker and two bytes at the end")
        << Chunks{QByteArray::fromHex("33") + QByteArray::fromHex("7e0105")} << Frames()
        << QList<int>{0} << 3;
    QTest::newRow("the rest comes later")
        << Chunks{QByteArray::fromHex("337e01"), QByteArray::fromHex("05aa2e")} << one
        << QList<int>{0, 1} << 0;
    QTest::newRow("empty payload") << Chunks{QByteArray::fromHex("7e00ff7d")}
                                   << Frames{message(255, QByteArray())} << QList<int>{1} << 0;
    QTest::newRow("sync pattern, then a frame")
        << Chunks{UARTFrameCodec::syncPattern(), aaFrom5} << Frames() << QList<int>{0, 0} << 9;
}

void TestUartFrames::receives()
{
    QFETCH(Chunks, chunks);
    QFETCH(Frames, expected);
    QFETCH(QList<int>, framesPerFeed);
    QFETCH(int, left);

    UARTFrameReceiver receiver;
    QList<int> perFeed;
    const Frames frames = feedAll(receiver, chunks, &perFeed);
    QCOMPARE(frames.size(), expected.size());
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(frames[i].address, expected[i].address);
        QCOMPARE(frames[i].payload.toHex(' '), expected[i].payload.toHex(' '));
    }
    QCOMPARE(perFeed, framesPerFeed);
    QCOMPARE(receiver.buffered(), left);
}

void TestUartFrames::longestPayloadBoundsTheWait()
{
    // A marker that announces 255 bytes holds everything up to a whole
    // frame's worth, then is dropped with what it swallowed: the buffer never
    // grows past one frame.
    UARTFrameReceiver receiver;
    QVERIFY(receiver.feed(QByteArray::fromHex("7eff")).isEmpty());
    QVERIFY(receiver.feed(QByteArray(256, '\x7e')).isEmpty());
    QCOMPARE(receiver.buffered(), 258);
    QVERIFY(receiver.feed(QByteArray(1, '\0')).isEmpty());
    QCOMPARE(receiver.buffered(), 0);
    const QVector<UARTMessage> after = receiver.feed(UARTFrameCodec::encode(3, "x"));
    QCOMPARE(after.size(), 1);
    QCOMPARE(after[0].payload, QByteArray("x"));
}

void TestUartFrames::receiverWithAShorterLimit()
{
    // A device that takes frames of up to 249 bytes sees the host's sync
    // pattern as noise, and the frame right after it.
    UARTFrameReceiver device(249);
    const QVector<UARTMessage> frames =
        device.feed(UARTFrameCodec::syncPattern() + UARTFrameCodec::encode(5, "\x06"));
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames[0].address, uint8_t(5));
    QCOMPARE(device.buffered(), 0);
}

QTEST_GUILESS_MAIN(TestUartFrames)
#include "tst_uartframes.moc"
