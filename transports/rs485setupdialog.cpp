/*
 * Turns the widgets of a serial settings form into a hash of QSerialPort values and back.
 * parameters() and setParameters() are the two directions; loadSettings() and saveSettings() join
 * them to QSettings under the same keys. The addressing mode decides both the spin box range and
 * the broadcast number, so the mode and the scanning offer have to be set before setParameters()
 * is called.
 */
#include "rs485setupdialog.h"

#include "rs485options.h"
#include "serialoptionvalues.h"
#include "serialportsettings.h"
#include "ui_rs485setupdialog.h"

#include <QSerialPort>
#include <QSettings>

namespace {
// Indexed by StandardBaudrates, so the order has to follow that enum: BAUD_9600 is 5 and kRates[5]
// is 9600.
constexpr quint32 kRates[] = {300,   600,   1200,   2400,   4800,   9600,   14400,  19200, 38400,
                              57600, 74880, 115200, 128000, 230400, 256000, 460800, 921600};
static_assert(sizeof kRates / sizeof kRates[0] == RS485SetupDialog::BAUD_LAST + 1,
              "one rate per standard value");

constexpr int kDefaultAddress = 0;
// Each broadcast number lies outside its mode's range (255 against 0 to 254, 0 against 1 to 247),
// so an address picked in the spin box can't be mistaken for every device.
constexpr int kRs485Broadcast = 255;
constexpr int kModbusBroadcast = 0;
constexpr int kModbusFirst = 1;
constexpr int kModbusLast = 247;
constexpr int kRs485First = 0;
constexpr int kRs485Last = 254;

// Combo indices of the parity and stop-bit items, in the order the form lists them.
enum ParityItem
{
    ParityNone = 0,
    ParityOdd = 1,
    ParityEven = 2,
};
enum StopBitsItem
{
    StopOne = 0,
    StopOneAndHalf = 1,
    StopTwo = 2,
};

QString baudKey()
{
    return SerialPortSettings::baudKey(Rs485Options::kSettingsGroup);
}
QString parityKey()
{
    return SerialPortSettings::parityKey(Rs485Options::kSettingsGroup);
}
QString stopBitsKey()
{
    return SerialPortSettings::stopBitsKey(Rs485Options::kSettingsGroup);
}
QString flowControlKey()
{
    return SerialPortSettings::flowControlKey(Rs485Options::kSettingsGroup);
}

// A value of the hash as an int, or the default when it is missing or not a number.
int intOf(const QVariantHash &params, const QString &key, int defaultValue)
{
    bool ok = false;
    // toInt() gives 0 on failure, and 0 is also a valid address, so only the flag tells them
    // apart.
    const int value = params.value(key).toInt(&ok);
    return ok ? value : defaultValue;
}
} // namespace

quint32 RS485SetupDialog::standardBaudrate(int value)
{
    // The cast turns -1 into 65535, which is past BAUD_LAST and gives 115200, while 65536 wraps to
    // 0 and gives 300.
    const quint16 index = quint16(value);
    return index > BAUD_LAST ? kRates[BAUD_115200] : kRates[index];
}

RS485SetupDialog::RS485SetupDialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::RS485SetupDialog>())
{
    ui->setupUi(this);
    // Items go in by enum value, which lets setCurrentIndex() below take BAUD_115200 as an index.
    for (int value = BAUD_300; value <= BAUD_LAST; ++value)
        ui->baudCombo->addItem(QString::number(standardBaudrate(value)));
    ui->baudCombo->setEditable(true);
    ui->baudCombo->setCurrentIndex(BAUD_115200);
    // With every device chosen, an address would mean nothing.
    connect(ui->addressScanCheck, &QCheckBox::toggled, ui->addressSpin,
            [this](bool all) { ui->addressSpin->setEnabled(!all); });
    setAddressingMode(Addressing_RS458);
}

RS485SetupDialog::~RS485SetupDialog() = default;

bool RS485SetupDialog::scanning() const
{
    // Whether it shows once the dialog does, so the answer holds before show().
    return ui->addressScanCheck->isVisibleTo(this);
}

void RS485SetupDialog::setScanning(bool offered)
{
    ui->addressScanCheck->setVisible(offered);
    // A box that is not offered may still be ticked, and that tick must not keep the address
    // disabled.
    ui->addressSpin->setEnabled(!offered || !ui->addressScanCheck->isChecked());
}

void RS485SetupDialog::setAddressingMode(AddressingMode mode)
{
    m_mode = mode;
    // setRange() also moves a value that falls outside: address 0 becomes 1 on the switch to
    // MODBUS.
    if (mode == Addressing_MODBUS)
        ui->addressSpin->setRange(kModbusFirst, kModbusLast);
    else
        ui->addressSpin->setRange(kRs485First, kRs485Last);
}

int RS485SetupDialog::broadcastAddress() const
{
    return m_mode == Addressing_MODBUS ? kModbusBroadcast : kRs485Broadcast;
}

QVariantHash RS485SetupDialog::parameters() const
{
    const bool all = scanning() && ui->addressScanCheck->isChecked();
    // Typed text: a rate no port could use (0, 4294967295) is no rate either.
    quint32 typed = 0;
    const bool ok = SerialOptionValues::parseBaud(ui->baudCombo->currentText(), &typed);

    // Combo positions are not QSerialPort's numbers: item 1 is odd parity, stored as 3, and item 2
    // is even, stored as 2.
    int parity = QSerialPort::NoParity;
    if (ui->parityCombo->currentIndex() == ParityOdd)
        parity = QSerialPort::OddParity;
    else if (ui->parityCombo->currentIndex() == ParityEven)
        parity = QSerialPort::EvenParity;

    // Here too the numbers differ: item 1, one and a half stop bits, is stored as 3.
    int stopBits = QSerialPort::OneStop;
    if (ui->stopBitsCombo->currentIndex() == StopOneAndHalf)
        stopBits = QSerialPort::OneAndHalfStop;
    else if (ui->stopBitsCombo->currentIndex() == StopTwo)
        stopBits = QSerialPort::TwoStop;

    return {
        {Rs485Options::addressKey(), all ? broadcastAddress() : ui->addressSpin->value()},
        {baudKey(), ok ? typed : SerialPortSettings::kDefaultBaud},
        {parityKey(), parity},
        {stopBitsKey(), stopBits},
        {flowControlKey(), int(QSerialPort::NoFlowControl)},
    };
}

void RS485SetupDialog::setParameters(const QVariantHash &params)
{
    const int address = intOf(params, Rs485Options::addressKey(), kDefaultAddress);
    // In Addressing_RS458 mode 255 ticks the box if scanning is offered; otherwise it goes to the
    // spin box, which clamps it to 254.
    if (address == broadcastAddress() && scanning()) {
        ui->addressScanCheck->setChecked(true);
    } else {
        // Showing an address means that address, not every device.
        ui->addressScanCheck->setChecked(false);
        ui->addressSpin->setValue(address);
    }

    bool ok = false;
    uint baud = params.value(baudKey()).toUInt(&ok);
    if (!ok)
        baud = SerialPortSettings::kDefaultBaud;
    const QString rate = QString::number(baud);
    // A listed rate such as 9600 selects its item; 250000 is not listed and goes in as text.
    // parameters() reads currentText(), so both come back the same way.
    const int listed = ui->baudCombo->findText(rate);
    if (listed >= 0)
        ui->baudCombo->setCurrentIndex(listed);
    else
        ui->baudCombo->setEditText(rate);

    const int parity = intOf(params, parityKey(), QSerialPort::NoParity);
    if (parity == QSerialPort::EvenParity)
        ui->parityCombo->setCurrentIndex(ParityEven);
    else if (parity == QSerialPort::OddParity)
        ui->parityCombo->setCurrentIndex(ParityOdd);
    else
        ui->parityCombo->setCurrentIndex(ParityNone);

    const int stopBits = intOf(params, stopBitsKey(), QSerialPort::OneStop);
    if (stopBits == QSerialPort::TwoStop)
        ui->stopBitsCombo->setCurrentIndex(StopTwo);
    else if (stopBits == QSerialPort::OneAndHalfStop)
        ui->stopBitsCombo->setCurrentIndex(StopOneAndHalf);
    else
        ui->stopBitsCombo->setCurrentIndex(StopOne);
}

void RS485SetupDialog::loadSettings()
{
    QSettings settings;
    setParameters({
        {Rs485Options::addressKey(), settings.value(Rs485Options::addressKey(), kDefaultAddress)},
        {baudKey(), settings.value(baudKey(), SerialPortSettings::kDefaultBaud)},
        {parityKey(), settings.value(parityKey(), SerialPortSettings::kDefaultParity)},
        {flowControlKey(),
         settings.value(flowControlKey(), SerialPortSettings::kDefaultFlowControl)},
        {stopBitsKey(), settings.value(stopBitsKey(), SerialPortSettings::kDefaultStopBits)},
    });
}

void RS485SetupDialog::saveSettings() const
{
    QSettings settings;
    // Going through parameters() means a typed rate that does not parse is stored as the default
    // baud.
    const QVariantHash values = parameters();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        settings.setValue(it.key(), it.value());
}
