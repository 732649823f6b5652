/*
 * Feeds hand-built descriptor replies to the decoder and checks both its verdict and the text it
 * leaves. A reply starts with its total length and the type byte 3; the characters follow. The
 * rows cover the two readings of those characters, UTF-16LE and 8-bit, and lengths that disagree
 * with the bytes received. Short replies count as valid with empty text; only a wrong type is
 * refused.
 */
#include "usbstringdescriptor.h"

#include <QtTest>

// Decoding the reply to GET_DESCRIPTOR(STRING), as the USB attachment matches
// serial numbers with it.
class TestUsbStringDescriptor : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");
        // 0x0a is 2 header bytes plus 4 units of 2. The literal is split because "\0" followed by
        // "2" would be read as one octal escape; the explicit size keeps the zero bytes.
        QTest::newRow("UTF-16LE") << QByteArray("\x0a\x03V\0L\0"
                                                "2\0F\0",
                                                10)
                                  << true << QStringLiteral("VL2F");
        // The first unit is 0x20AC, so bytes AC, 20 and 41 become three characters and the final
        // zero is left out.
        QTest::newRow("a unit above 0xFF reads as 8-bit characters")
            << QByteArray("\x06\x03\xac\x20"
                          "A\0",
                          6)
            << true << QStringLiteral("\xac A");
        QTest::newRow("the length byte ends the string") << QByteArray("\x06\x03"
                                                                       "A\0B\0C\0",
                                                                       8)
                                                         << true << QStringLiteral("AB");
        QTest::newRow("an odd last byte is no unit") << QByteArray("\x07\x03"
                                                                   "A\0B\0C",
                                                                   7)
                                                     << true << QStringLiteral("AB");
        // D83D DE00 is one character beyond 16 bits. Units above 0xFF are fine here, after a first
        // unit of 0x0041.
        QTest::newRow("a surrogate pair") << QByteArray("\x08\x03"
                                                        "A\0\x3d\xd8\x00\xde",
                                                        8)
                                          << true << QString::fromUtf8("A\xf0\x9f\x98\x80");
        // The length byte claims 16 bytes but 6 came, so the received size has to limit the
        // reading.
        QTest::newRow("a reply shorter than its length byte") << QByteArray("\x10\x03"
                                                                            "A\0B\0",
                                                                            6)
                                                              << true << QStringLiteral("AB");
        QTest::newRow("8-bit characters") << QByteArray("\x06\x03"
                                                        "ABCD",
                                                        6)
                                          << true << QStringLiteral("ABCD");
        QTest::newRow("the language table")
            << QByteArray("\x04\x03\x09\x04", 4) << true << QStringLiteral("\x09\x04");
        QTest::newRow("under 4 bytes") << QByteArray("\x02\x03", 2) << true << QString();
        QTest::newRow("nothing") << QByteArray() << true << QString();
        QTest::newRow("another descriptor type") << QByteArray("\x06\x02"
                                                               "A\0B\0",
                                                               6)
                                                 << false << QString();
    }
    void decode()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        // Must be announced before the call; the test also fails if the message never comes.
        if (!valid)
            QTest::ignoreMessage(QtCriticalMsg, "getDescriptorString: invalid return type");
        // Starts non-empty to show that decode() clears the text even when it refuses the reply.
        QString decoded = QStringLiteral("stale");
        QCOMPARE(UsbStringDescriptor::decode(reply, &decoded), valid);
        QCOMPARE(decoded, text);
    }
};

QTEST_GUILESS_MAIN(TestUsbStringDescriptor)
#include "tst_usbstringdescriptor.moc"
