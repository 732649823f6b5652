/*
 * Runs the setup, status, erase, flash and restart commands against a bootloader on a serial line.
 * Setup has to succeed first: it opens the port, probes for a device and keeps the connection in
 * m_link, and a restart closes that connection and sets the pointer back to null. Status and
 * description requests go through exchange(), which discards old replies and marks the line as
 * taken in m_exchanging. Erase, address and data frames are sent without waiting for a direct
 * answer, and later status polls show when the device is done. The bit rate chosen by setup also
 * determines how long replies are awaited.
 */
#include "zarada_uart_worker.h"

#include "rs485options.h"
#include "serialaccessdiagnosis.h"
#include "serialportcatalog.h"
#include "uartbootloadercodec.h"
#include "uartcommunicator.h"
#include "uartmessage.h"

#include <QElapsedTimer>
#include <QSettings>
#include <climits>

namespace {
using Codec = UartBootloaderCodec;
constexpr int kBlockBytes = Codec::kBlockBytes;
constexpr int kLastAddress = 254;
constexpr int kAddressTimeoutMs = 1000;
// Counts pauses of exchangePauseMs, not milliseconds, so the longest wait for a busy line changes
// with that setting.
constexpr int kExchangeWaits = 50;
// The restart kind that starts the firmware (the other one restarts the
// bootloader).
constexpr int kStartFirmware = 5;
} // namespace

zarada_uart_worker::zarada_uart_worker(QObject *parent) : zarada_worker(parent) {}

// The limit shrinks as the rate grows: 4000000 / 115200 gives 34 ms after integer division, and
// 9600 baud gives 416 ms. It depends on m_baud, so setup must fix the rate before the first
// exchange.
int zarada_uart_worker::exchangeWaitMs() const
{
    // At least 1: a limit of 0 would not wait at all (above 4 Mbit/s).
    return std::max<int>(1, int(4000000 / m_baud));
}

int zarada_uart_worker::identifyWaitMs() const
{
    return Codec::identifySlotMs(m_baud);
}

void zarada_uart_worker::dropLink()
{
    if (!m_link)
        return;
    // The port is closed before the object goes, and the pointer is cleared because the other
    // methods take a non-null m_link as a usable connection.
    m_link->close();
    delete m_link;
    m_link = nullptr;
}

QString zarada_uart_worker::listedPortName(const QString &port)
{
    if (!port.startsWith(QLatin1Char('/')))
        return port;
    // A path, as the fan commands take it (/dev/ttyUSB0): the port listed at
    // that location.
    const QList<SerialPortEntry> entries = SerialPortCatalog::list();
    for (const SerialPortEntry &entry : entries) {
        if (entry.systemLocation == port)
            return entry.portName;
    }
    return port;
}

SerialPortSettings zarada_uart_worker::lineParameters(const QVariantHash &given)
{
    // Line parameters given with the request are used as they are; without
    // them the stored "RS485" group governs the line.
    if (!given.isEmpty())
        return SerialPortSettings::fromHash(given, Rs485Options::kSettingsGroup);
    // A default-constructed QSettings uses the organization and application names set on
    // QCoreApplication, so those must be in place before a setup without line parameters.
    QSettings settings;
    return SerialPortSettings::load(settings, Rs485Options::kSettingsGroup);
}

QString zarada_uart_worker::systemLocation(const QString &portName)
{
    const QList<SerialPortEntry> entries = SerialPortCatalog::list();
    for (const SerialPortEntry &entry : entries) {
        if (entry.portName == portName)
            return entry.systemLocation;
    }
    return QString();
}

void zarada_uart_worker::setup(QVariantMap params)
{
    // A repeated setup gives up the old connection first; otherwise the same port would still be
    // held when it is opened again below.
    dropLink();
    const QString port = params.value(QStringLiteral("port")).toString();
    if (port.isEmpty()) {
        failCommand(Setup, ERR_COMM, tr("Serial port is not set - cannot connect"));
        return;
    }
    m_link = new UARTCommunicator(this);
    bool ok = false;
    const quint32 baud = params.value(QStringLiteral("baudrate"), kDefaultBaud).toUInt(&ok);
    // A rate of 0 would divide the reply limits by zero, and one beyond an
    // int is no rate a port takes: both count as the default, as an unset
    // rate does.
    m_baud = ok && baud > 0 && baud <= quint32(INT_MAX) ? baud : kDefaultBaud;
    m_link->setBaud(int(m_baud));
    const int address = params.value(QStringLiteral("address"), -1).toInt(&ok);

    // The stored line is read (and repaired) only for a port that is there.
    const QString name = listedPortName(port);
    // An empty location means the port is not listed. The condition below then skips open()
    // altogether, and the diagnosis falls back to a path made of "/dev/" and the name.
    const QString location = systemLocation(name);
    if (location.isEmpty() ||
        !m_link->open(name, lineParameters(params.value(QStringLiteral("line")).toHash()))) {
        // Why, in the words the fan commands use: a port another program
        // holds is no missing bootloader.
        setStep(tr("opening %1").arg(port));
        setCause(SerialAccessDiagnosis::diagnose(
                     name, location.isEmpty() ? QStringLiteral("/dev/") + name : location,
                     m_link->portError())
                     .text());
        failCommand(Setup, ERR_COMM, tr("Cannot connect to %1").arg(port));
        return;
    }
    m_link->sendPattern();
    // An address that does not convert to an int is treated like a missing one: both become -1,
    // which makes probe() scan the bus.
    const QList<UARTMessage> found = probe(ok ? address : -1);
    // This can only follow a scan, since a probe of a single address keeps at most one reply.
    if (found.size() > 1) {
        // A scan may find more than the one it takes: the user sees which.
        QStringList addresses;
        // Addresses are written in hexadecimal without padding, so 16 appears as 0x10.
        for (const UARTMessage &reply : found)
            addresses << QStringLiteral("0x%1").arg(reply.address, 0, 16);
        emit info(INotify, tr("%1 devices answered on the bus: %2. The first, %3, is used.")
                               .arg(found.size())
                               .arg(addresses.join(QStringLiteral(", ")), addresses.constFirst()));
    }
    bool accepted = false;
    if (!found.isEmpty()) {
        // The target must be set before acceptDevice(), which reads it back from the link to build
        // the announced text.
        m_link->setTarget(found.constFirst().address);
        accepted = acceptDevice(Codec::parseIdentity(found.constFirst().payload));
    }
    // No device, or one refused: no message, only the failure.
    if (!accepted)
        dropLink();
    emit finished(Setup, accepted);
}

// Works in two modes. An address from 0 to 254 gets one identify request and one slot of waiting;
// anything else is broadcast, and replies are gathered until the scan window closes. An empty list
// means that no acceptable reply came.
QList<UARTMessage> zarada_uart_worker::probe(int address)
{
    const QByteArray identify = Codec::identify();
    const int slotMs = identifyWaitMs();
    QList<UARTMessage> kept;
    if (address >= 0 && address <= kLastAddress) {
        m_link->sendto(quint8(address), identify);
        UARTMessage reply;
        if (m_link->pending() || m_link->waitMessageReady(slotMs))
            reply = m_link->get();
        // A reply from some other address does not count as the device that was asked for, so the
        // list stays empty.
        if (reply.address == address)
            kept << reply;
        return kept;
    }

    // Every device answers the broadcast in a slot of its own address.
    const qint64 window = qint64(pauses().scanSlots) * slotMs;
    QElapsedTimer clock;
    clock.start();
    m_link->sendto(UARTMessage::kBroadcast, identify);
    bool ready = m_link->waitMessageReady(int(window));
    while (ready) {
        // Several replies may be queued by the time the wait returns, so the queue is emptied
        // before waiting again. Replies that are not scan answers are discarded here.
        for (UARTMessage reply = m_link->get(); !reply.isNone(); reply = m_link->get()) {
            if (Codec::isScanReply(reply.payload))
                kept << reply;
        }
        // The remaining time is measured from the start of the scan, so incoming replies cannot
        // prolong it.
        const qint64 rest = window - clock.elapsed();
        if (rest <= 0)
            break;
        ready = m_link->waitMessageReady(int(rest));
    }
    return kept;
}

bool zarada_uart_worker::acceptDevice(const QString &text)
{
    // Leftovers from the probe, such as late scan answers, must not be taken for the reply to the
    // first real request.
    m_link->clear();
    m_link->drop();
    m_exchanging = false;
    // The device's address is put in front of its identity: address 26 with identity text T is
    // announced as "0x1a:T".
    return zarada_worker::acceptDevice(QStringLiteral("0x%1:").arg(m_link->target(), 0, 16) + text);
}

bool zarada_uart_worker::waitForExchange()
{
    // The flag is tested before each pause, so a free line costs no delay. After 50 pauses with
    // the flag still set, the result is false.
    for (int i = 0; i < kExchangeWaits && m_exchanging; ++i)
        waitMs(pauses().exchangePauseMs);
    return !m_exchanging;
}

bool zarada_uart_worker::exchange(const QByteArray &request)
{
    if (!waitForExchange())
        return false;
    m_exchanging = true;
    // Whatever is queued now answered an earlier request whose wait had
    // ended: left there, it would be taken for this reply, and every reply
    // after it for the one before.
    m_link->drop();
    bool result = false;
    // True means only that a message is queued. The caller still has to fetch it with get() and
    // judge its sender and content.
    if (m_link->send(request) && m_link->waitMessageReady(exchangeWaitMs()))
        result = m_link->pending();
    // The flag is cleared after failures as well; left set, it would make every later exchange run
    // through all its pauses and then fail.
    m_exchanging = false;
    return result;
}

bool zarada_uart_worker::readStatus(DFUStatus &status)
{
    if (!m_link || !exchange(Codec::statusRequest()))
        return false;
    const UARTMessage reply = m_link->get();
    // On a shared bus, a well-formed status from another device must not pass for that of the
    // target, so the sender is compared before the payload is parsed.
    return reply.address == m_link->target() && Codec::parseStatus(reply.payload, &status);
}

void zarada_uart_worker::getstatus()
{
    reportStatus(m_link, tr("Cannot get status - no handle"), tr("Status request error"));
}

void zarada_uart_worker::getinfo()
{
    if (!m_link) {
        failCommand(Info, ERR_COMM, tr("Cannot get device info - no handle"));
        return;
    }
    if (!exchange(Codec::descriptionRequest())) {
        failCommand(Info, ERR_COMM, tr("GET INFO error"));
        return;
    }
    emit info(IDescr, Codec::parseDescription(m_link->get().payload));
    emit finished(Info, true);
}

// The request is sent directly and not through exchange(), because completion is learned from the
// status polls in waitWhileErasing(). A false result means the caller returns without a further
// signal.
bool zarada_uart_worker::eraseStorage(int command, const QByteArray &request)
{
    if (!waitForExchange()) {
        failCommand(command, ERR_COMM, tr("Medium busy"));
        return false;
    }
    if (!m_link->send(request)) {
        setCause(requestLostCause());
        failCommand(command, ERR_COMM, tr("prepare storage cleanup"));
        return false;
    }
    emit info(IStatus, tr("Erasing") + QStringLiteral("..."));
    return waitWhileErasing(command, ERR_ERASE, QString(), tr("aborted"));
}

void zarada_uart_worker::eeprom_erase()
{
    // Before the idle check, which without a link could only say that the
    // status cannot be read.
    if (!m_link) {
        failCommand(EraseEEPROM, ERR_COMM, tr("Cannot erase - not connected"));
        return;
    }
    setStep(tr("erasing the configuration storage"));
    // The order matters: checkIdle() runs first, and the short circuit keeps the erase request
    // from being sent if it fails.
    if (!checkIdle(EraseEEPROM) || !eraseStorage(EraseEEPROM, Codec::eraseConfigStorage()))
        return;
    emit info(INotify, tr("Device config storage has been erased"));
    emit finished(EraseEEPROM, true);
}

void zarada_uart_worker::reboot(int kind)
{
    if (!m_link) {
        failCommand(Reboot, ERR_COMM, tr("Cannot reboot - not connected"));
        return;
    }
    // The kind selects only the step text here; it is handed to Codec::restart() unchanged.
    setStep(kind == kStartFirmware ? tr("starting the firmware") : tr("restarting the device"));
    if (!m_link->send(Codec::restart(kind))) {
        setCause(requestLostCause());
        failCommand(Reboot, ERR_COMM, tr("Reboot request failure"));
        return;
    }
    // The device restarts and leaves the bus.
    waitMs(pauses().restartSettleMs);
    // The link goes only after the settling pause and before finished is emitted. Whoever reacts
    // to that signal finds no connection and has to run setup again before the next command.
    m_link->close();
    m_link->deleteLater();
    m_link = nullptr;
    emit finished(Reboot, true);
}

// Sending the address is not enough: the method returns true only after waitForAddress() has
// succeeded within 1000 ms. Data sent before that could land at the previous position.
bool zarada_uart_worker::setWriteAddress(DFUStatus &status, quint32 address)
{
    if (!m_link->send(Codec::setAddress(address))) {
        setCause(requestLostCause());
        failCommand(Flash, ERR_COMM, QLatin1String(kSetAddressStep));
        return false;
    }
    if (!waitForAddress(status, address, kAddressTimeoutMs)) {
        emit finished(Flash, false);
        return false;
    }
    return true;
}

// Only the bytes are handed to the codec, not their offset. Blocks must therefore follow a
// setWriteAddress() in ascending order without gaps; the offset parameter serves the time limit
// alone.
zarada_uart_worker::BlockResult zarada_uart_worker::writeBlock(const QByteArray &block,
                                                               quint32 offset, DFUStatus &status)
{
    if (!m_link->send(Codec::data(block))) {
        setCause(requestLostCause());
        failCommand(Flash, ERR_COMM, tr("data transfer"));
        return BlockResult::Failed;
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The pause comes before the first poll, giving the bootloader time to take up the block
        // before its status is read.
        waitMs(pauses().programPollMs);
        if (abortRequested()) {
            failCommand(Flash, ERR_COMM, tr("aborted"));
            return BlockResult::Failed;
        }
        if (!pollStatus(status)) {
            emit finished(Flash, false);
            return BlockResult::Failed;
        }
        // The error code is examined before the programming flag, so a block that ended in an
        // error is not counted as written. Stopped leaves the command open, and flash() ends it
        // through stopFlashing().
        if (status.errorCode != 0)
            return BlockResult::Stopped;
        if (!(status.flags & DFUStatus::kProgramming))
            return BlockResult::Written;
        if (programmingTimedOut(clock, offset))
            return BlockResult::Failed;
    }
}

// The percentage covers confirmed blocks only; the block that caused the error is not part of
// written.
void zarada_uart_worker::stopFlashing(const DFUStatus &status, qint64 written, qint64 imageSize)
{
    setCause(bootloaderErrorCause(status.errorCode));
    failCommand(Flash, ERR_FLASH,
                tr("stopped flashing at %1 - internal error %2")
                    .arg(progressPercent(written, imageSize))
                    .arg(statusText(status.errorCode)));
}

void zarada_uart_worker::flash(QString source)
{
    if (!m_link) {
        failCommand(Flash, ERR_COMM, tr("No active connection"));
        return;
    }
    QByteArray image;
    if (!openPackageForFlash(source, tr("Cannot read from %1: %2"),
                             tr("the firmware file is invalid"), &image))
        return;
    const qint64 imageSize = image.size();
    // The line must be free before the erase, because the erase, address and data frames bypass
    // the check that exchange() makes.
    if (!waitForExchange()) {
        failCommand(Flash, ERR_COMM, tr("Medium busy"));
        return;
    }
    // This is the last point at which a stop keeps the old firmware, since the erase request
    // follows directly.
    if (stoppedBeforeErase())
        return;

    setStep(tr("erasing"));
    if (!m_link->send(Codec::eraseFirmware())) {
        setCause(requestLostCause());
        failCommand(Flash, ERR_COMM, tr("erase"));
        return;
    }
    emit info(IStatus, tr("Erasing") + QStringLiteral("..."));
    // Gives the device time to begin erasing; a status read too early could still show it idle and
    // end the wait at once.
    waitMs(pauses().eraseSettleMs);
    if (!waitWhileErasing(Flash, ERR_COMM, QStringLiteral("cannot erase the old firmware"),
                          tr("aborted")))
        return;
    emit info(IStatus, tr("Flashing") + QStringLiteral("..."));
    emit progress(0);

    // Every block but the first goes first: a flash that stops anywhere
    // leaves an image without its start, which the bootloader never runs.
    DFUStatus status;
    qint64 written = 0;
    // Writes one block and reports whether flashing may go on. mid() shortens the last block to
    // what is left: a 600-byte image yields 248 bytes at offset 248, 104 at 496 and finally 248 at
    // 0, so written goes 248, 352, 600.
    const auto write = [&](quint32 offset) {
        setStep(blockStep(offset, kBlockBytes, imageSize));
        const QByteArray block = image.mid(int(offset), kBlockBytes);
        const BlockResult result = writeBlock(block, offset, status);
        if (result == BlockResult::Stopped)
            stopFlashing(status, written, imageSize);
        if (result != BlockResult::Written)
            return false;
        written += block.size();
        return true;
    };
    // An image of up to 248 bytes has no later blocks and goes straight to the write at address 0.
    if (imageSize > kBlockBytes) {
        // The step is set before the address is moved, so that a failure of the move is already
        // attributed to this block.
        setStep(blockStep(kBlockBytes, kBlockBytes, imageSize));
        if (!setWriteAddress(status, kBlockBytes))
            return;
        for (quint32 offset = kBlockBytes; offset < imageSize; offset += kBlockBytes) {
            // A stop between blocks takes effect before the next one is sent; writeBlock() looks
            // at the same request while it polls.
            if (abortRequested()) {
                failCommand(Flash, ERR_COMM, tr("aborted"));
                return;
            }
            if (!write(offset))
                return;
            emit progress(progressPercent(written, imageSize));
        }
    }

    setStep(blockStep(0, kBlockBytes, imageSize));
    // After the loop the write position lies behind the last block, so it has to be moved back
    // before the first block is sent.
    if (!setWriteAddress(status, 0) || !write(0))
        return;
    emit progress(100);
    emit finished(Flash, true);
}
