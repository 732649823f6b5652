// What the updater window decides before any device is involved: which
// transports start a search, how it ends its run for each kind of parent, and
// the package path it is given.
#include "vorlan2resources.h"
#include "zarada.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QtTest>

// Each case builds its own window and reads its state straight after the call, without running an
// event loop or attaching a device.
class TestZaradaSetup : public QObject
{
    Q_OBJECT

private slots:
    // Resources linked in from a library may need explicit registration, so this runs once before
    // the first window is built.
    void initTestCase() { initVorlan2Resources(); }
    void startSearch_data();
    void startSearch();
    void closeBehaviour_data();
    void closeBehaviour();
    void filePath_data();
    void filePath();
};

void TestZaradaSetup::startSearch_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<QString>("medium");
    QTest::addColumn<uint>("baudrate");
    QTest::addColumn<bool>("starts");
    // A start with baud rate 0 replaces it by 115200, while a refused start leaves the value
    // alone, as the 9600 rows show.
    QTest::addColumn<uint>("baudrateAfter");
    QTest::newRow("usb") << "usb" << QString() << 115200u << true << 115200u;
    QTest::newRow("USB in capitals") << "USB" << QString() << 115200u << true << 115200u;
    QTest::newRow("rs485 with a port, baud rate 0") << "RS485"
                                                    << "ttyUSB0" << 0u << true << 115200u;
    QTest::newRow("rs485 without a port") << "rs485" << QString() << 9600u << false << 9600u;
    QTest::newRow("unknown transport") << "can"
                                       << "ttyUSB0" << 9600u << false << 9600u;
    QTest::newRow("no transport") << QString() << QString() << 115200u << false << 115200u;
}

void TestZaradaSetup::startSearch()
{
    QFETCH(QString, transport);
    QFETCH(QString, medium);
    QFETCH(uint, baudrate);
    QFETCH(bool, starts);
    QFETCH(uint, baudrateAfter);
    ZARAda window(nullptr, Qt::Window);
    window.setTransport(transport);
    window.setMedium(medium);
    window.setBaudrate(baudrate);
    QCOMPARE(window.startSearch(), starts);
    QCOMPARE(window.baudrate(), baudrateAfter);
    // The progress dialog is the visible sign of a search: exactly one child when it starts, none
    // when it is refused.
    QCOMPARE(window.findChildren<QProgressDialog *>().size(), starts ? 1 : 0);
    QCOMPARE(window.nextMode, RM_Exit);
}

void TestZaradaSetup::closeBehaviour_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<int>("behaviour");
    QTest::newRow("top-level window") << int(Qt::Window) << false << 0;
    // Qt::Tool contains all the bits of Qt::Dialog, so a plain bit test would take a tool window
    // for a dialog. This row holds the two apart.
    QTest::newRow("tool window") << int(Qt::Tool) << true << 0;
    QTest::newRow("dialog") << int(Qt::Dialog) << true << 1;
    QTest::newRow("child widget") << 0 << true << 2;
}

void TestZaradaSetup::closeBehaviour()
{
    QFETCH(int, flags);
    QFETCH(bool, withParent);
    QFETCH(int, behaviour);
    QWidget parent;
    auto *window = new ZARAda(withParent ? &parent : nullptr, Qt::WindowFlags(flags));
    // Only a window without a parent is deleted here. Otherwise the pointer is null and the
    // parent, a local, deletes its child, so there is no double delete.
    QScopedPointer<ZARAda> owned(withParent ? nullptr : window);
    QCOMPARE(window->closeBehaviour, behaviour);
    // A dialog goes away by itself once closed, and blocks only its parent.
    QCOMPARE(window->testAttribute(Qt::WA_DeleteOnClose), behaviour == 1);
    QCOMPARE(window->windowModality(), behaviour == 1 ? Qt::WindowModal : Qt::NonModal);
}

void TestZaradaSetup::filePath_data()
{
    QTest::addColumn<QString>("given");  // %1: the temporary directory
    QTest::addColumn<QString>("stored"); // %1: its canonical path
    QTest::newRow("existing file") << "%1/sub/../fw.dfu"
                                   << "%1/fw.dfu";
    QTest::newRow("missing file") << "%1/none.dfu" << QString();
    // "home" is a marker, not a path: filePath() swaps it for the canonical path of a file it
    // creates in the home directory.
    QTest::newRow("home prefix") << "%USERPROFILE%/fw-home.dfu"
                                 << "home";
}

void TestZaradaSetup::filePath()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    // The temporary path may lead through a symbolic link, so the expected value is built from its
    // canonical form, as "/sub/../fw.dfu" must come back as "/fw.dfu" under that root.
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    // The directory has to exist for a path through "sub/.." to resolve on every platform.
    QVERIFY(QDir(root).mkdir(QStringLiteral("sub")));
    QFile(root + QStringLiteral("/fw.dfu")).open(QIODevice::WriteOnly);
    const QString homeFile = QDir::home().filePath(QStringLiteral("fw-home.dfu"));
    QFile(homeFile).open(QIODevice::WriteOnly);
    if (stored == QLatin1String("home"))
        stored = QFileInfo(homeFile).canonicalFilePath();

    ZARAda window(nullptr, Qt::Window);
    window.setFile(given.arg(root));
    QCOMPARE(window.file(), stored.isEmpty() ? QString() : stored.arg(root));
    QFile::remove(homeFile);
}

// The windows are widgets, so a full QApplication is needed.
QTEST_MAIN(TestZaradaSetup)
#include "tst_zaradasetup.moc"
