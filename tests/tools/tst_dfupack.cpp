/*
 * Runs the packing tool as a separate process and compares its exit code and its output files with
 * what the codecs build or read. Each test works in a temporary folder that is also the tool's
 * working directory, so the command lines carry bare file names. The refusal rows share one check:
 * exit code 1 and no output file.
 */
#include "datapackagecodec.h"
#include "firmwarepackagecodec.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// vorlan2-dfupack as a firmware developer or a test runs it: what it writes is
// read back with the updater's codecs.
class TestDfuPack : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firmwareFromFile();
    void randomImagesRepeat();
    void dataPackages();
    void refusals_data();
    void refusals();

private:
    int pack(const QStringList &arguments);
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QByteArray contents(const QString &name) const;
    void writeFile(const QString &name, const QByteArray &bytes) const;

    QScopedPointer<QTemporaryDir> m_dir;
};

void TestDfuPack::init()
{
    // Qt Test calls this before each data row too, so an x.dfu written in one refusal row cannot
    // be mistaken for the output of the next.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

// Returns the tool's exit code, or -1 when it does not start, crashes or is still running after 30
// seconds. That keeps a crash apart from a refusal, which is exit code 1.
int TestDfuPack::pack(const QStringList &arguments)
{
    QProcess tool;
    tool.setWorkingDirectory(m_dir->path());
    // The tool's error messages go straight to the test's own error output, where they help to
    // explain a failed row.
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(DFUPACK_EXE), arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    return tool.exitCode();
}

QByteArray TestDfuPack::contents(const QString &name) const
{
    QFile file(path(name));
    // A missing file reads as empty, so comparing with a non-empty package also proves that the
    // file was written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestDfuPack::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void TestDfuPack::firmwareFromFile()
{
    // The length is given because the image holds zero bytes, where a plain literal would end: 8
    // bytes of binary and 13 of text make 21.
    const QByteArray image("\x00\x20\x00\x20\xc1\x01\x00\x08 vector table", 21);
    writeFile(QStringLiteral("image.bin"), image);
    QCOMPARE(pack({"firmware", "--board", "0x1234ABCD", "--text", "fw 3.3Z", "--image", "image.bin",
                   "-o", "out.dfu"}),
             0);
    QCOMPARE(contents(QStringLiteral("out.dfu")),
             FirmwarePackageCodec::build(0x1234ABCD, QStringLiteral("fw 3.3Z"), image));

    // Unpadded text and a decimal board number.
    QCOMPARE(pack({"firmware", "--board", "305441741", "--text", "abcd", "--unpadded-text",
                   "--image", "image.bin", "-o", "six.dfu"}),
             0);
    // The same board as above, since 305441741 is 0x1234ABCD. Four one-byte characters need two
    // padding characters in Base64, so leaving them out changes the package.
    QCOMPARE(contents(QStringLiteral("six.dfu")),
             FirmwarePackageCodec::build(0x1234ABCD, QStringLiteral("abcd"), image,
                                         FirmwarePackageCodec::Base64Padding::Omitted));
}

void TestDfuPack::randomImagesRepeat()
{
    // Two runs without a seed have to agree and seed 2 has to differ, so the default seed is fixed
    // and is not 2.
    QCOMPARE(pack({"firmware", "--board", "7", "--random-image", "1000", "-o", "a.dfu"}), 0);
    QCOMPARE(pack({"firmware", "--board", "7", "--random-image", "1000", "-o", "b.dfu"}), 0);
    QCOMPARE(
        pack({"firmware", "--board", "7", "--random-image", "1000", "--seed", "2", "-o", "c.dfu"}),
        0);
    QByteArray a = contents(QStringLiteral("a.dfu"));
    // Without a text, 12 bytes come before the image. The count below starts there; evenly spread
    // values would give about 1000 / 256, or 4, of each.
    QCOMPARE(a.size(), 12 + 1000);
    QCOMPARE(contents(QStringLiteral("b.dfu")), a);
    QVERIFY(contents(QStringLiteral("c.dfu")) != a);
    // Random enough that no byte value dominates the image.
    QVERIFY(a.mid(12).count(a.at(12)) < 50);
}

void TestDfuPack::dataPackages()
{
    writeFile(QStringLiteral("cal.bin"), QByteArray("CALIBRATION"));
    QCOMPARE(pack({"data", "--text", "cal", "--entry", "0x0800F000:cal.bin", "--entry",
                   "256:random:40", "-o", "d.dfu"}),
             0);
    QByteArray package = contents(QStringLiteral("d.dfu"));
    QBuffer device(&package);
    QVERIFY(device.open(QIODevice::ReadOnly));
    const DataPackageCodec::Content content = DataPackageCodec::read(device);
    QCOMPARE(content.error, DataPackageCodec::Error::None);
    QCOMPARE(content.text, QStringLiteral("cal"));
    // Each entry is address, offset in the package and size. The data lies back to back: 44 + 11 =
    // 55 is where the 40 random bytes start.
    QCOMPARE(content.entries, (QVector<DataPackageEntry>{{0x0800F000, 44, 11}, {256, 55, 40}}));
    QCOMPARE(package.mid(44, 11), QByteArray("CALIBRATION"));

    // The early form holds a single entry, and a missing --text has to give the same bytes as an
    // empty one.
    QCOMPARE(pack({"data", "--early", "--entry", "0x40:cal.bin", "-o", "e.dfu"}), 0);
    QCOMPARE(contents(QStringLiteral("e.dfu")),
             DataPackageCodec::buildEarly(0x40, QString(), QByteArray("CALIBRATION")));
}

void TestDfuPack::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("no command") << QStringList();
    QTest::newRow("unknown command") << QStringList{"pack", "-o", "x.dfu"};
    QTest::newRow("no board") << QStringList{"firmware", "--random-image", "4", "-o", "x.dfu"};
    QTest::newRow("board not a number")
        << QStringList{"firmware", "--board", "0xG1", "--random-image", "4", "-o", "x.dfu"};
    // One more than the largest 32-bit number, 0xFFFFFFFF.
    QTest::newRow("board beyond 32 bits")
        << QStringList{"firmware", "--board", "0x100000000", "--random-image", "4", "-o", "x.dfu"};
    QTest::newRow("no image") << QStringList{"firmware", "--board", "1", "-o", "x.dfu"};
    QTest::newRow("two images") << QStringList{"firmware",       "--board", "1",  "--image", "x",
                                               "--random-image", "4",       "-o", "x.dfu"};
    QTest::newRow("missing image file")
        << QStringList{"firmware", "--board", "1", "--image", "none.bin", "-o", "x.dfu"};
    QTest::newRow("random image too large")
        << QStringList{"firmware", "--board", "1", "--random-image", "4000000000", "-o", "x.dfu"};
    // The three UTF-8 bytes are one character, U+20AC, which lies beyond Latin-1's last code,
    // 0xFF.
    QTest::newRow("text outside Latin-1") << QStringList{
        "firmware",       "--board", "1",  "--text", QString::fromUtf8("\xe2\x82\xac"),
        "--random-image", "4",       "-o", "x.dfu"};
    QTest::newRow("no output") << QStringList{"firmware", "--board", "1", "--random-image", "4"};
    QTest::newRow("no entry") << QStringList{"data", "-o", "x.dfu"};
    // The part before the first colon has to be a number, and here it is the word random.
    QTest::newRow("entry without address")
        << QStringList{"data", "--entry", "random:4", "-o", "x.dfu"};
    QTest::newRow("early form with two entries") << QStringList{
        "data", "--early", "--entry", "1:random:4", "--entry", "2:random:4", "-o", "x.dfu"};
}

void TestDfuPack::refusals()
{
    QFETCH(QStringList, arguments);
    QCOMPARE(pack(arguments), 1);
    QVERIFY(!QFile::exists(path(QStringLiteral("x.dfu"))));
}

QTEST_GUILESS_MAIN(TestDfuPack)
#include "tst_dfupack.moc"
