// "Serial Port Config": what the dialog's widgets give as "RS485" parameters,
// and how it shows such parameters.
#include "appidentity.h"
#include "rs485setupdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

namespace {
using Params = QVariantHash;

// These names are used for the parameter hash and, in settingsRoundTrip(), for the stored keys as
// well, so renaming one in the dialog fails both kinds of check.
const QString kAddress = QStringLiteral("RS485/Address");
const QString kBaud = QStringLiteral("RS485/Baud");
const QString kParity = QStringLiteral("RS485/Parity");
const QString kStopBits = QStringLiteral("RS485/StopBits");
const QString kFlowCtrl = QStringLiteral("RS485/FlowCtrl");

// FlowCtrl is filled in as 0 because sameValues() also compares sizes: a hash of four keys would
// never match the five that the dialog gives.
Params params(int address, uint baud, int parity, int stopBits)
{
    return {{kAddress, address},
            {kBaud, baud},
            {kParity, parity},
            {kStopBits, stopBits},
            {kFlowCtrl, 0}};
}

// The same values whatever their types (the store gives text).
bool sameValues(const Params &actual, const Params &expected)
{
    // With equal sizes, finding each expected key in actual proves that the key sets are the same,
    // so a surplus key fails too.
    if (actual.size() != expected.size())
        return false;
    // Presence is asked for separately because value() gives an invalid QVariant for a missing
    // key, and its empty text could pass for an expected empty value. Comparing text lets a uint
    // 9600 match a stored "9600".
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        if (!actual.contains(it.key()) ||
            actual.value(it.key()).toString() != it.value().toString())
            return false;
    }
    return true;
}

// Builds the text for failure messages, for example "RS485/Address=18, RS485/Baud=115200, ...".
QString describe(const Params &values)
{
    QStringList parts;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value().toString();
    // A hash has no fixed iteration order, so sorting keeps the messages comparable between runs.
    parts.sort();
    return parts.join(QLatin1String(", "));
}
} // namespace

// Qt Test calls init() and cleanup() around each data row as well as each plain test, so no row
// sees the widgets or stored values of another.
class TestRS485SetupDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, ahead of the first init(). A QSettings built without arguments finds its store
    // through the application's identity, so that has to be set by then.
    void initTestCase() { setCoreApplicationIdentity(); }
    void init();
    void cleanup();

    void standardBaudrate_data();
    void standardBaudrate();
    void freshDialog();
    void parameters_data();
    void parameters();
    void setParameters_data();
    void setParameters();
    void typedBaudrate_data();
    void typedBaudrate();
    void modbusNarrowsTheAddresses();
    void settingsRoundTrip();
    void buttonsOnlyClose();

private:
    // Finds a child by object name and type, and gives null when either differs. The names passed
    // in are therefore a contract with the dialog: renaming a widget there breaks these tests.
    template <typename T> T *widget(const char *name)
    {
        return m_dialog->findChild<T *>(QLatin1String(name));
    }

    std::unique_ptr<RS485SetupDialog> m_dialog;
};

void TestRS485SetupDialog::init()
{
    // The store is emptied before the dialog is built, so nothing saved by an earlier test can
    // reach it.
    QSettings().clear();
    m_dialog = std::make_unique<RS485SetupDialog>();
}

void TestRS485SetupDialog::cleanup()
{
    m_dialog.reset();
}

void TestRS485SetupDialog::standardBaudrate_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<uint>("rate");

    QTest::newRow("BAUD_300") << int(RS485SetupDialog::BAUD_300) << 300u;
    QTest::newRow("BAUD_74880") << int(RS485SetupDialog::BAUD_74880) << 74880u;
    // The bare 11 pins the number itself: counting from 300 at 0, 115200 is the twelfth rate.
    // Reordering the enumeration would change what a given number means.
    QTest::newRow("BAUD_115200") << 11 << 115200u;
    QTest::newRow("BAUD_LAST") << int(RS485SetupDialog::BAUD_LAST) << 921600u;
    // The last rate has number 16, so 17 is the first one outside the list and gets the fallback
    // of 115200.
    QTest::newRow("past the last") << 17 << 115200u;
    // Taken as an unsigned 16-bit number.
    QTest::newRow("-1") << -1 << 115200u;
    // 65536 modulo 65536 is 0, the number of 300 baud, whereas -1 becomes 65535, which is outside
    // the list and falls back to 115200.
    QTest::newRow("65536 wraps to 0") << 65536 << 300u;
}

void TestRS485SetupDialog::standardBaudrate()
{
    QFETCH(int, value);
    QFETCH(uint, rate);
    QCOMPARE(RS485SetupDialog::standardBaudrate(value), quint32(rate));
}

void TestRS485SetupDialog::freshDialog()
{
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Serial Port Config"));
    // BAUD_LAST is the last real rate, not one past it, so a loop over the rates must include it.
    QCOMPARE(int(RS485SetupDialog::BAUD_LAST), int(RS485SetupDialog::BAUD_921600));
    QCOMPARE(m_dialog->addressingMode(), RS485SetupDialog::Addressing_RS458);
    QVERIFY(m_dialog->scanning());

    auto *baud = widget<QComboBox>("baudCombo");
    QVERIFY(baud->isEditable());
    QStringList rates;
    for (int i = 0; i < baud->count(); ++i)
        rates << baud->itemText(i);
    // Checks order as well as content: each rate sits at the index that standardBaudrate() takes
    // for it, such as 11 for 115200.
    QCOMPARE(rates, (QStringList{"300", "600", "1200", "2400", "4800", "9600", "14400", "19200",
                                 "38400", "57600", "74880", "115200", "128000", "230400", "256000",
                                 "460800", "921600"}));
    auto *spin = widget<QSpinBox>("addressSpin");
    QCOMPARE(spin->minimum(), 0);
    QCOMPARE(spin->maximum(), 254);
    // The spin box shows addresses in hexadecimal with a prefix: 31 reads as 0x1f.
    spin->setValue(0x1f);
    QCOMPARE(spin->text(), QStringLiteral("0x1f"));
    QCOMPARE(widget<QCheckBox>("addressScanCheck")->text(), QStringLiteral("Scan All"));
    // List positions are not parameter codes. Parity positions 0, 1, 2 stand for codes 0, 3, 2,
    // and stop bit positions 0, 1, 2 for codes 1, 3, 2, as the rows of parameters_data() show.
    QCOMPARE(widget<QComboBox>("parityCombo")->itemText(2), QStringLiteral("Even"));
    QCOMPARE(widget<QComboBox>("stopBitsCombo")->itemText(1), QStringLiteral("1.5"));
}

void TestRS485SetupDialog::parameters_data()
{
    QTest::addColumn<bool>("scanOffered");
    QTest::addColumn<bool>("scanChecked");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("spin");
    QTest::addColumn<int>("parityIndex");
    QTest::addColumn<int>("stopIndex");
    QTest::addColumn<Params>("expected");

    const int rs485 = RS485SetupDialog::Addressing_RS458;
    const int modbus = RS485SetupDialog::Addressing_MODBUS;
    QTest::newRow("an address, none, 1")
        << true << false << rs485 << 0x12 << 0 << 0 << params(0x12, 115200, 0, 1);
    // Scanning replaces the 0x12 in the spin box with the broadcast address, which is 255 in this
    // mode and 0 under MODBUS in the next row. Position 1 in both lists gives code 3.
    QTest::newRow("scan all") << true << true << rs485 << 0x12 << 1 << 1
                              << params(255, 115200, 3, 3);
    QTest::newRow("scan all, MODBUS")
        << true << true << modbus << 0x12 << 2 << 2 << params(0, 115200, 2, 2);
    // Checked before it was hidden: the address counts.
    QTest::newRow("scan hidden") << false << true << rs485 << 0x12 << 0 << 0
                                 << params(0x12, 115200, 0, 1);
}

void TestRS485SetupDialog::parameters()
{
    QFETCH(bool, scanOffered);
    QFETCH(bool, scanChecked);
    QFETCH(int, mode);
    QFETCH(int, spin);
    QFETCH(int, parityIndex);
    QFETCH(int, stopIndex);
    QFETCH(Params, expected);

    // The mode comes first because it sets the range of the spin box; 0x12 is 18, which fits both
    // ranges.
    m_dialog->setAddressingMode(RS485SetupDialog::AddressingMode(mode));
    widget<QSpinBox>("addressSpin")->setValue(spin);
    widget<QCheckBox>("addressScanCheck")->setChecked(scanChecked);
    // Called after the box is checked, so that the "scan hidden" row really hides a checked box.
    m_dialog->setScanning(scanOffered);
    widget<QComboBox>("parityCombo")->setCurrentIndex(parityIndex);
    widget<QComboBox>("stopBitsCombo")->setCurrentIndex(stopIndex);
    const Params actual = m_dialog->parameters();
    QVERIFY2(sameValues(actual, expected), qPrintable(describe(actual)));
}

void TestRS485SetupDialog::setParameters_data()
{
    QTest::addColumn<bool>("scanOffered");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Params>("shown");
    QTest::addColumn<bool>("scanChecked");
    QTest::addColumn<int>("spin");
    QTest::addColumn<QString>("baudText");
    QTest::addColumn<int>("parityIndex");
    QTest::addColumn<int>("stopIndex");

    const int rs485 = RS485SetupDialog::Addressing_RS458;
    const int modbus = RS485SetupDialog::Addressing_MODBUS;
    QTest::newRow("address, even, 2") << true << rs485 << params(0x31, 9600, 2, 2) << false << 0x31
                                      << QStringLiteral("9600") << 2 << 2;
    QTest::newRow("odd, 1.5") << true << rs485 << params(7, 115200, 3, 3) << false << 7
                              << QStringLiteral("115200") << 1 << 1;
    // 255 selects "Scan All" here and 0 does so under MODBUS. The spin value in these two rows is
    // not compared, since the address then comes from the check box.
    QTest::newRow("broadcast") << true << rs485 << params(255, 115200, 0, 1) << true << 0
                               << QStringLiteral("115200") << 0 << 0;
    QTest::newRow("MODBUS broadcast") << true << modbus << params(0, 115200, 0, 1) << true << 1
                                      << QStringLiteral("115200") << 0 << 0;
    // Without "Scan All" the spin box takes what it can of 255.
    QTest::newRow("broadcast, scan hidden") << false << rs485 << params(255, 115200, 0, 1) << false
                                            << 254 << QStringLiteral("115200") << 0 << 0;
    // A rate outside the list is kept as text in the editable combo, while parity 5 and stop bits
    // 4 match no entry and select the first one.
    QTest::newRow("rate not in the list, unknown codes")
        << true << rs485 << params(3, 250000, 5, 4) << false << 3 << QStringLiteral("250000") << 0
        << 0;
    // Missing keys reset their widgets instead of leaving them alone: setParameters() has put the
    // lists at positions 1 and 2 beforehand, and both must return to 0.
    QTest::newRow("empty: the defaults")
        << true << rs485 << Params() << false << 0 << QStringLiteral("115200") << 0 << 0;
    QTest::newRow("text from the store")
        << true << rs485
        << Params{{kAddress, "9"}, {kBaud, "57600"}, {kParity, "2"}, {kStopBits, "junk"}} << false
        << 9 << QStringLiteral("57600") << 2 << 0;
}

void TestRS485SetupDialog::setParameters()
{
    QFETCH(bool, scanOffered);
    QFETCH(int, mode);
    QFETCH(Params, shown);
    QFETCH(bool, scanChecked);
    QFETCH(int, spin);
    QFETCH(QString, baudText);
    QFETCH(int, parityIndex);
    QFETCH(int, stopIndex);

    // Whatever it showed before is replaced.
    widget<QCheckBox>("addressScanCheck")->setChecked(!scanChecked);
    // Positions other than 0 are set so that rows expecting 0 prove a real change.
    widget<QComboBox>("parityCombo")->setCurrentIndex(1);
    widget<QComboBox>("stopBitsCombo")->setCurrentIndex(2);
    // Scanning and mode must be set before the parameters, because they decide how an address is
    // read: 0 is a plain address in one mode and the broadcast in the other.
    m_dialog->setScanning(scanOffered);
    m_dialog->setAddressingMode(RS485SetupDialog::AddressingMode(mode));
    m_dialog->setParameters(shown);

    // A hidden check box counts as unchecked whatever its state, so the "scan hidden" row rests on
    // the spin box value alone.
    QCOMPARE(widget<QCheckBox>("addressScanCheck")->isChecked() && scanOffered, scanChecked);
    if (!scanChecked)
        QCOMPARE(widget<QSpinBox>("addressSpin")->value(), spin);
    QCOMPARE(widget<QComboBox>("baudCombo")->currentText(), baudText);
    QCOMPARE(widget<QComboBox>("parityCombo")->currentIndex(), parityIndex);
    QCOMPARE(widget<QComboBox>("stopBitsCombo")->currentIndex(), stopIndex);
}

void TestRS485SetupDialog::typedBaudrate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<uint>("baud");
    QTest::newRow("letters") << QStringLiteral("fast") << 115200u;
    // The text counts only as a whole: the leading 96 is not taken as a rate.
    QTest::newRow("digits and letters") << QStringLiteral("96k") << 115200u;
    QTest::newRow("zero") << QStringLiteral("0") << 115200u;
    // This is the largest unsigned 32-bit number. It would fit the uint that parameters() is read
    // into, yet it must give the fallback and not be passed on.
    QTest::newRow("beyond any port") << QStringLiteral("4294967295") << 115200u;
    QTest::newRow("nothing") << QString() << 115200u;
    QTest::newRow("a rate not in the list") << QStringLiteral("250000") << 250000u;
}

void TestRS485SetupDialog::typedBaudrate()
{
    QFETCH(QString, typed);
    QFETCH(uint, baud);

    // Keys go to the line edit as a user would type them, so the result must follow the text and
    // not the list entry selected before.
    auto *edit = widget<QComboBox>("baudCombo")->lineEdit();
    QVERIFY(edit);
    // The old rate is removed first, otherwise the typed keys would be added to it. In the
    // "nothing" row the field simply stays empty.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    QCOMPARE(m_dialog->parameters().value(kBaud).toUInt(), baud);
}

void TestRS485SetupDialog::modbusNarrowsTheAddresses()
{
    auto *spin = widget<QSpinBox>("addressSpin");
    // 0 is valid in the starting mode but below the MODBUS minimum, so narrowing the range has to
    // move the value to 1.
    spin->setValue(0);
    m_dialog->setAddressingMode(RS485SetupDialog::Addressing_MODBUS);
    QCOMPARE(spin->minimum(), 1);
    QCOMPARE(spin->maximum(), 247);
    QCOMPARE(spin->value(), 1);
    m_dialog->setAddressingMode(RS485SetupDialog::Addressing_RS458);
    QCOMPARE(spin->minimum(), 0);
    QCOMPARE(spin->maximum(), 254);
}

void TestRS485SetupDialog::settingsRoundTrip()
{
    // An empty store shows the defaults.
    m_dialog->loadSettings();
    QVERIFY(sameValues(m_dialog->parameters(), params(0, 115200, 0, 1)));

    m_dialog->setParameters(params(0x42, 38400, 3, 2));
    m_dialog->saveSettings();
    QSettings settings;
    Params stored;
    // Every stored key is collected, so a stray extra entry fails the size check in sameValues().
    for (const QString &key : settings.allKeys())
        stored.insert(key, settings.value(key));
    QVERIFY2(sameValues(stored, params(0x42, 38400, 3, 2)), qPrintable(describe(stored)));

    // A second dialog has never shown these values, so they can only have come from the store.
    RS485SetupDialog other;
    other.loadSettings();
    QVERIFY(sameValues(other.parameters(), params(0x42, 38400, 3, 2)));
}

void TestRS485SetupDialog::buttonsOnlyClose()
{
    auto *buttons = widget<QDialogButtonBox>("buttonBox");
    // open() returns at once, unlike exec(), which would block here before the test could click a
    // button.
    m_dialog->open();
    buttons->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    m_dialog->open();
    buttons->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    // Storing is the caller's step.
    QVERIFY(QSettings().allKeys().isEmpty());
}

// Widgets need the full QApplication that this macro creates. The moc file is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestRS485SetupDialog)
#include "tst_rs485setupdialog.moc"
