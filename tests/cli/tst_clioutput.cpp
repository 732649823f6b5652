#include "clioutput.h"
#include "filenamecodec.h"

#include <QFile>
#include <QtTest>
#include <cerrno>
#include <cstdio>
#include <cstring>

// What the tool prints, as a terminal gets it, and file names that are no
// UTF-8 on their way through QString.
class TestCliOutput : public QObject
{
    Q_OBJECT

private slots:
    void escaped_data();
    void escaped();
    void messagesKeepTheirLines();
    void progressLabelsAreEscaped_data();
    void progressLabelsAreEscaped();
    void failedOutputIsReported();
    void fileNamesKeepTheirBytes_data();
    void fileNamesKeepTheirBytes();
};

void TestCliOutput::escaped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QString::fromUtf8("Vorlan2 fw 3.3Z \xc2\xb0"
                                                "C")
                           << QString::fromUtf8("Vorlan2 fw 3.3Z \xc2\xb0"
                                                "C");
    QTest::newRow("title") << "\x1b]0;owned\x07"
                           << "\\x1b]0;owned\\x07";
    QTest::newRow("clear screen") << "\x1b[2J\x1b[H"
                                  << "\\x1b[2J\\x1b[H";
    QTest::newRow("forged line") << "fw\nVL2F-000417: written"
                                 << "fw\\nVL2F-000417: written";
    QTest::newRow("carriage return, tab") << "a\rb\tc"
                                          << "a\\rb\\tc";
    QTest::newRow("C1 control") << QString(QChar(0x9b)) + "2J"
                                << "\\x9b2J";
    QTest::newRow("delete") << QString(QChar(0x7f)) << "\\x7f";
    QTest::newRow("right-to-left override") << QString(QChar(0x202e)) + "exe.txt"
                                            << "\\u202eexe.txt";
    QTest::newRow("backslash") << "\\x1b"
                               << "\\\\x1b";
    // Bytes that are no UTF-8, as the file name codec hands them on.
    QTest::newRow("file name byte") << QString(QChar(0xdcff)) + ".fancfg"
                                    << "\\xff.fancfg";
    QTest::newRow("pair kept") << QString::fromUtf8("\xf0\x9f\x98\x80")
                               << QString::fromUtf8("\xf0\x9f\x98\x80");
}

void TestCliOutput::escaped()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(CliOutput::escaped(text), shown);
}

// The program's own messages keep their lines; a control character anywhere
// in them is escaped all the same.
void TestCliOutput::messagesKeepTheirLines()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    std::FILE *stream = std::fopen(QFile::encodeName(file.fileName()).constData(), "w");
    QVERIFY(stream);
    {
        CliOutput output(false, stream, stream);
        output.message(QStringLiteral("first\nsecond \x1b[2J"));
        output.data(QStringLiteral("data\x07"));
    }
    std::fclose(stream);
    QCOMPARE(file.readAll(), QByteArray("first\nsecond \\x1b[2J\ndata\\x07\n"));
}

void TestCliOutput::progressLabelsAreEscaped_data()
{
    QTest::addColumn<int>("percent");
    QTest::newRow("a step without a measure") << -1;
    QTest::newRow("a percentage") << 40;
}

// A device label (a serial number the device reports) in a progress line
// cannot clear the screen or start a line of its own.
void TestCliOutput::progressLabelsAreEscaped()
{
    QFETCH(int, percent);
    QTemporaryFile file;
    QVERIFY(file.open());
    std::FILE *stream = std::fopen(QFile::encodeName(file.fileName()).constData(), "w");
    QVERIFY(stream);
    {
        CliOutput output(false, stream, stream);
        output.progress(QStringLiteral("VL2F\x1b[2J\nVL2F-000417: written"),
                        QStringLiteral("write"), percent);
    }
    std::fclose(stream);
    const QByteArray shown = file.readAll();
    QVERIFY2(!shown.contains('\x1b') && shown.count('\n') == 1, shown.constData());
    QVERIFY2(shown.startsWith("VL2F\\x1b[2J\\nVL2F-000417: written: writing"), shown.constData());
}

void TestCliOutput::failedOutputIsReported()
{
    std::FILE *full = std::fopen("/dev/full", "w");
    QVERIFY(full);
    CliOutput output(false, full, stderr);
    QString reason;
    QVERIFY(output.outputComplete(&reason));
    output.data(QStringLiteral("Kind: firmware"));
    QVERIFY(!output.outputComplete(&reason));
    QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    std::fclose(full);
}

void TestCliOutput::fileNamesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("UTF-8") << QByteArray("Kalibr\xc3\xb6ierung \xf0\x9f\x98\x80.fancfg");
    QTest::newRow("Latin-1") << QByteArray("out\xff.fancfg");
    QTest::newRow("stray continuation") << QByteArray("a\x80\xbf");
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
    QTest::newRow("cut short at the end") << QByteArray("abc\xe2\x82");
    QTest::newRow("escape-like UTF-8") << QByteArray("\xed\xb3\xbf");
}

// Every byte string decodes to a text that encodes back to the same bytes,
// and valid UTF-8 decodes as UTF-8 does.
void TestCliOutput::fileNamesKeepTheirBytes()
{
    QFETCH(QByteArray, name);
    const QString text = FileNameCodec::decode(name);
    QCOMPARE(FileNameCodec::encode(text), name);
    const QString utf8 = QString::fromUtf8(name);
    if (!utf8.contains(QChar::ReplacementCharacter))
        QCOMPARE(text, utf8);
}

QTEST_GUILESS_MAIN(TestCliOutput)
#include "tst_clioutput.moc"
