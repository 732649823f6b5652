// The updater's way onto an RS-485 bus from the command line: how the window
// is pointed at the port, and the "Serial Port Config" dialog it offers when no
// device address is stored.
#include "appidentity.h"
#include "modalwatcher.h"
#include "rs485start.h"
#include "vorlan2resources.h"
#include "zarada.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

namespace {
using Stored = QMap<QString, QString>;

// Reads the whole store as text, so a comparison with an expected map also fails on an extra key,
// and the number 7 equals "7".
Stored stored()
{
    QSettings settings;
    Stored values;
    for (const QString &key : settings.allKeys())
        values.insert(key, settings.value(key).toString());
    return values;
}

// The user in front of the dialog: Scan All or an address, then OK or Cancel.
ModalWatcher::Answer answerDialog(bool scanAll, int address, bool ok)
{
    // Captured by copy, because the answer runs after answerDialog() has returned, once the dialog
    // is open.
    return [=](QWidget *dialog) {
        dialog->findChild<QCheckBox *>(QStringLiteral("addressScanCheck"))->setChecked(scanAll);
        // Set even with Scan All checked: the "scan all" row puts 7 here and still expects 255.
        dialog->findChild<QSpinBox *>(QStringLiteral("addressSpin"))->setValue(address);
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    };
}
} // namespace

class TestRs485Start : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Default-constructed QSettings take their names from the core application, so the
        // identity is set before init() opens one.
        initVorlan2Resources();
        setCoreApplicationIdentity();
    }
    // Runs before each data row too. The "cancelled" row needs this, as it expects an empty store
    // afterwards.
    void init() { QSettings().clear(); }

    void storedAddressAsksNothing();
    void dialogWhenNoAddressIsStored_data();
    void dialogWhenNoAddressIsStored();
    void storedAddressThatIsNoAddress_data();
    void storedAddressThatIsNoAddress();
};

void TestRs485Start::storedAddressAsksNothing()
{
    QSettings().setValue(QStringLiteral("RS485/Address"), 5);
    QSettings().setValue(QStringLiteral("RS485/Baud"), 9600);
    // No answer is queued here; the empty shown() list proves that the stored address was enough.
    ModalWatcher watcher;
    ZARAda window(nullptr, Qt::Window);
    QVERIFY(Rs485Start::prepareWindow(window, QStringLiteral("ttyUSB3")));
    QVERIFY(watcher.shown().isEmpty());
    QCOMPARE(window.transport(), QStringLiteral("rs485"));
    QCOMPARE(window.medium(), QStringLiteral("ttyUSB3"));
    // 9600 differs from the 115200 used when nothing is stored, so falling back to the default
    // would fail here.
    QCOMPARE(window.baudrate(), 9600u);
    QCOMPARE(window.address(), 5);
}

void TestRs485Start::dialogWhenNoAddressIsStored_data()
{
    QTest::addColumn<bool>("scanAll");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("address");
    QTest::addColumn<Stored>("after");

    // OK stores the link settings together with the address, though the answer touches none of
    // them.
    const Stored defaults{{"RS485/Baud", "115200"},
                          {"RS485/Parity", "0"},
                          {"RS485/StopBits", "1"},
                          {"RS485/FlowCtrl", "0"}};
    Stored scan = defaults;
    scan.insert(QStringLiteral("RS485/Address"), QStringLiteral("255"));
    Stored seven = defaults;
    seven.insert(QStringLiteral("RS485/Address"), QStringLiteral("7"));
    QTest::newRow("scan all") << true << true << 255 << scan;
    QTest::newRow("address 7") << false << true << 7 << seven;
    // The -1 is not compared, since the test returns early after Cancel.
    QTest::newRow("cancelled") << false << false << -1 << Stored();
}

void TestRs485Start::dialogWhenNoAddressIsStored()
{
    QFETCH(bool, scanAll);
    QFETCH(bool, ok);
    QFETCH(int, address);
    QFETCH(Stored, after);

    ModalWatcher watcher;
    // Queued first, because prepareWindow() opens the dialog and returns its outcome.
    watcher.queue(answerDialog(scanAll, 7, ok));
    ZARAda window(nullptr, Qt::Window);
    QCOMPARE(Rs485Start::prepareWindow(window, QStringLiteral("ttyUSB0")), ok);
    QCOMPARE(watcher.shown(), QStringList{QStringLiteral("Serial Port Config")});
    // Checked before the early return, so that the cancelled row proves nothing was written.
    QCOMPARE(stored(), after);
    if (!ok)
        return;
    QCOMPARE(window.transport(), QStringLiteral("rs485"));
    QCOMPARE(window.address(), address);
    QCOMPARE(window.baudrate(), 115200u);
}

void TestRs485Start::storedAddressThatIsNoAddress_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("text") << QStringLiteral("five");
    // 300 and -1 parse as integers, so these two rows need a range check and not just a number
    // check.
    QTest::newRow("above 255") << QStringLiteral("300");
    QTest::newRow("negative") << QStringLiteral("-1");
}

// Asked again, as if nothing were stored.
void TestRs485Start::storedAddressThatIsNoAddress()
{
    QFETCH(QString, stored);
    QSettings().setValue(QStringLiteral("RS485/Address"), stored);
    ModalWatcher watcher;
    watcher.queue(answerDialog(false, 9, true));
    ZARAda window(nullptr, Qt::Window);
    QVERIFY(Rs485Start::prepareWindow(window, QStringLiteral("ttyUSB0")));
    QCOMPARE(watcher.shown(), QStringList{QStringLiteral("Serial Port Config")});
    QCOMPARE(window.address(), 9);
    // The answer must replace the bad text in the store, not just reach the window.
    QCOMPARE(QSettings().value(QStringLiteral("RS485/Address")).toInt(), 9);
}

QTEST_MAIN(TestRs485Start)
#include "tst_rs485start.moc"
