/*
 * Talks to a bootloader over USB HID: commands and small data pieces travel as reports, and status
 * and description are read back as reports. Setup selects and opens a device, and m_hid stays
 * non-null for as long as the connection lasts. Flashing first tries a bulk interface with large
 * blocks, and if that path gives the job back, it erases again and sends the whole image in small
 * reports. Both paths write the start of the image last. A successful send does not show that the
 * bootloader has acted, so erasing, address moves and programming are followed by status polls.
 */
#include "zarada_usb_worker.h"

#include "deviceids.h"
#include "hidproxydesktop.h"
#include "usbbootloadercodec.h"

#include <QElapsedTimer>

namespace {
using Codec = UsbBootloaderCodec;
using Command = UsbBootloaderCodec::Command;
constexpr int kDataPerReport = Codec::kDataPerReport;
constexpr int kBulkBlock = Codec::kBulkBlock;
constexpr int kBulkTimeoutMs = 5000;
constexpr int kAddressTimeoutMs = 1000;
constexpr int kBulkInterface = 1;
constexpr quint8 kVendorSpecificClass = 0xFF;
} // namespace

zarada_usb_worker::zarada_usb_worker(QObject *parent) : zarada_worker(parent) {}

zarada_usb_worker::~zarada_usb_worker()
{
    // Deleting the child here also removes it from this object's children, so the QObject
    // destructor does not delete it again. A null pointer is harmless.
    delete m_hid;
}

void zarada_usb_worker::dropTransport()
{
    if (!m_hid)
        return;
    m_hid->close();
    delete m_hid;
    m_hid = nullptr;
}

// False covers both a missing device and a failed send. True says only that the report went out;
// callers that depend on its effect have to poll for it.
bool zarada_usb_worker::sendCommand(UsbBootloaderCodec::Command code, quint32 argument)
{
    return m_hid && m_hid->send(Codec::command(code, argument), Codec::kCommandReport);
}

void zarada_usb_worker::setup(QVariantMap params)
{
    dropTransport();
    const QStringList products = params.value(QStringLiteral("products")).toStringList();
    if (products.isEmpty()) {
        failCommand(Setup, ERR_COMM, tr("Please specifiy a device to connect to"));
        return;
    }
    m_hid = new HIDProxyDesktop(this);
    // Names are gathered in the order of the products list, so the products named first are tried
    // first.
    QStringList names;
    for (const QString &product : products)
        names += m_hid->devices(QString::fromLatin1(DeviceIds::kManufacturer), product);
    // A station with several bootloaders runs one worker per device, each
    // held to its own; the device must still be one of the accepted products.
    const QString only = params.value(QStringLiteral("device")).toString();
    // A requested device that is not among the accepted names empties the list. The loop below
    // then does nothing, and setup ends with false.
    if (!only.isEmpty())
        names = names.contains(only) ? QStringList{only} : QStringList();
    for (const QString &name : qAsConst(names)) {
        // The first name that can be opened and is also accepted wins; the remaining ones are not
        // tried.
        if (m_hid->setDevice(name) && acceptDevice(name)) {
            emit finished(Setup, true);
            return;
        }
    }
    dropTransport();
    emit finished(Setup, false);
}

bool zarada_usb_worker::readStatus(DFUStatus &status)
{
    if (!m_hid || !m_hid->isOpen())
        return false;
    QByteArray data;
    // A report that arrives but does not parse counts as a failure too and leads to the same
    // fallback as one that cannot be read.
    if (m_hid->getFeature(Codec::kStatusSize, data, Codec::kStatusReport) &&
        Codec::parseStatus(data, &status))
        return true;
    // Some bootloaders answer the status only as an input report; once seen,
    // that holds for the rest of the connection.
    if (m_hid->quirks() & HIDProxy::QUIRK_INPUT_VS_FEATURE)
        return false;
    m_hid->setQuirks(m_hid->quirks() | HIDProxy::QUIRK_INPUT_VS_FEATURE);
    // The recursion goes one level deep at most: the quirk is set now, so a second failure returns
    // at the test above. The quirk stays set even then.
    return readStatus(status);
}

void zarada_usb_worker::getstatus()
{
    reportStatus(m_hid, tr("Cannot get status - no handle"), tr("Status request error"));
}

void zarada_usb_worker::getinfo()
{
    if (!m_hid) {
        failCommand(Info, ERR_COMM, tr("Cannot get device info - no handle"));
        return;
    }
    QByteArray data;
    bool read = m_hid->getFeature(Codec::kDescriptionSize, data, Codec::kDescriptionReport);
    // The quirk that status reads found concerns the status: a bootloader
    // with it may still answer its description as a feature report.
    const int quirks = m_hid->quirks();
    if (!read && (quirks & HIDProxy::QUIRK_INPUT_VS_FEATURE)) {
        m_hid->setQuirks(quirks & ~HIDProxy::QUIRK_INPUT_VS_FEATURE);
        read = m_hid->getFeature(Codec::kDescriptionSize, data, Codec::kDescriptionReport);
        // The saved quirks are put back whether or not the retry succeeded, so that status reads
        // keep the mode they had found to work.
        m_hid->setQuirks(quirks);
    }
    if (!read) {
        failCommand(Info, ERR_COMM, tr("GET INFO error"));
        return;
    }
    emit info(IDescr, Codec::parseDescription(data));
    emit finished(Info, true);
}

void zarada_usb_worker::reboot(int kind)
{
    if (!m_hid) {
        failCommand(Reboot, ERR_COMM, tr("Cannot reboot - not connected"));
        return;
    }
    // The kind travels as a command code: any other code would reach the
    // bootloader as an erase or an address move, so only the two restarts pass.
    Command restart = Command::StartFirmware;
    // restartCommand() both checks the kind and fills in the command; on failure nothing is sent
    // and the connection is kept.
    if (!Codec::restartCommand(kind, &restart)) {
        failCommand(Reboot, ERR_COMM, tr("Unknown restart kind %1").arg(kind));
        return;
    }
    setStep(restart == Command::StartFirmware ? tr("starting the firmware")
                                              : tr("restarting the bootloader"));
    if (!sendCommand(restart, 0)) {
        setCause(requestLostCause());
        failCommand(Reboot, ERR_COMM, tr("Reboot request failure"));
        return;
    }
    // The device restarts and leaves the bus.
    m_hid->close();
    m_hid->deleteLater();
    // Cleared before finished is emitted, so a command issued in response sees no connection until
    // setup has run again.
    m_hid = nullptr;
    emit finished(Reboot, true);
}

void zarada_usb_worker::eeprom_erase()
{
    setStep(tr("erasing the configuration storage"));
    if (!checkIdle(EraseEEPROM))
        return;
    // The idle check comes first so that no erase is requested from a bootloader that is not ready
    // for one.
    if (!eraseRegion(EraseEEPROM, Command::EraseConfigStorage))
        return;
    emit info(INotify, tr("Device config storage has been erased"));
    emit finished(EraseEEPROM, true);
}

// Sends an erase command with argument 0 and waits for its end. The command number names the
// operation in the signals, while the code is what the bootloader receives.
bool zarada_usb_worker::eraseRegion(int command, UsbBootloaderCodec::Command code)
{
    if (!sendCommand(code, 0)) {
        setCause(requestLostCause());
        failCommand(command, ERR_COMM, tr("prepare storage cleanup"));
        return false;
    }
    return waitForErase(command, ERR_ERASE, QString());
}

bool zarada_usb_worker::eraseForFlash(quint32 imageSize, bool fastPath)
{
    setStep(tr("erasing"));
    // This erase carries the image size as its argument, unlike the configuration storage erase,
    // which sends 0.
    if (!sendCommand(Command::Erase, imageSize)) {
        setCause(requestLostCause());
        failCommand(Flash, ERR_COMM, fastPath ? QStringLiteral("erase") : tr("erase"));
        return false;
    }
    // The two paths differ only in how a failed erase is reported: ERR_ERASE without a text on the
    // bulk path, ERR_COMM with a text on the report path.
    const bool erased =
        fastPath ? waitForErase(Flash, ERR_ERASE, QString())
                 : waitForErase(Flash, ERR_COMM, QStringLiteral("cannot erase the old firmware"));
    if (!erased)
        return false;
    emit info(IStatus, tr("Flashing") + QStringLiteral("..."));
    // A flash that falls back to the report path comes through here twice, so receivers must
    // expect progress to return to 0.
    emit progress(0);
    return true;
}

bool zarada_usb_worker::waitForErase(int command, int errorCode, const QString &errorText)
{
    emit info(IStatus, tr("Erasing") + QStringLiteral("..."));
    return waitWhileErasing(command, errorCode, errorText, tr("aborted"));
}

void zarada_usb_worker::flash(QString source)
{
    if (!m_hid) {
        failCommand(Flash, ERR_COMM, tr("No active connection"));
        return;
    }
    QByteArray image;
    if (!openPackageForFlash(source, tr("Cannot read from %1: %2"),
                             tr("the firmware file is invalid"), &image))
        return;
    // The last chance to stop with the old firmware intact, as both paths begin with an erase.
    if (stoppedBeforeErase())
        return;
    // Handled means the command is over, whether it succeeded or failed. NotHandled means it is
    // still open, and slowFlash() has to bring it to an end.
    if (fastFlash(image) == FastResult::Handled)
        return;
    slowFlash(image);
}

// Waits for the programming of the bulk block at offset to end. False with
// the command ended (abort, lost status, no end in time); false with
// bootloaderError set when the bootloader reports an error (the caller
// decides what follows).
bool zarada_usb_worker::waitWhileProgramming(DFUStatus &status, bool &bootloaderError,
                                             quint32 offset)
{
    bootloaderError = false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        waitMs(pauses().programPollMs);
        if (abortRequested()) {
            failCommand(Flash, ERR_COMM, tr("aborted"));
            return false;
        }
        if (!readStatus(status)) {
            setCause(statusLostCause());
            failCommand(Flash, ERR_COMM, QLatin1String(kGetStatusStep));
            return false;
        }
        // An error takes precedence over the programming flag. The command is left open in this
        // one case because the caller may still fall back to the report path.
        if (status.errorCode != 0) {
            bootloaderError = true;
            return false;
        }
        if (!(status.flags & DFUStatus::kProgramming))
            return true;
        if (programmingTimedOut(clock, offset))
            return false;
    }
}

zarada_usb_worker::FastResult zarada_usb_worker::fastFlash(const QByteArray &image)
{
    // The bulk path needs exactly two interfaces, with the second of the vendor-specific class.
    // This is decided before anything is erased, so other devices are erased only once, by
    // slowFlash().
    if (m_hid->interfaceCount() != 2 ||
        m_hid->interfaceClass(kBulkInterface).classCode != kVendorSpecificClass)
        return FastResult::NotHandled;
    const quint32 imageSize = quint32(image.size());
    if (!eraseForFlash(imageSize, true))
        return FastResult::Handled;

    quint64 sent = 0;
    // Counts the blocks programmed in the loop. It separates a bulk interface that never worked
    // from one that failed midway, and so selects the message in bulkFailed().
    int confirmed = 0;
    DFUStatus status;
    bool bootloaderError = false;
    const auto bulkFailed = [&]() {
        // A device that no longer answers has left the bus: no slower path
        // reaches it either, and its erase would only hide what happened.
        DFUStatus now;
        if (!readStatus(now)) {
            setCause(tr("the block could not be sent and the device no longer answers; it may "
                        "have been unplugged"));
            failCommand(Flash, ERR_COMM, QLatin1String(kGetStatusStep));
            return FastResult::Handled;
        }
        forgetCause();
        // Either message is sent as an error without finished, because the command goes on with
        // the report path.
        if (confirmed == 0)
            emit error(
                ERR_COMM,
                tr("The fast flash interface is not supported - fallback to the slower one"));
        else
            emit error(ERR_COMM_NONF, tr("data bulk transfer"));
        return FastResult::NotHandled;
    };
    // Reports the bootloader's error but does not end the command; each caller decides whether to
    // fall back or to emit finished.
    const auto stopped = [&]() {
        setCause(bootloaderErrorCause(status.errorCode));
        emit error(ERR_FLASH, stoppedAt(status, sent, imageSize));
    };
    // Moves the write position and waits until the move is confirmed. On false the command has
    // already ended, so callers return Handled without another signal.
    const auto moveTo = [&](quint32 address) {
        if (!sendCommand(Command::SetAddress, address)) {
            setCause(requestLostCause());
            failCommand(Flash, ERR_COMM, QLatin1String(kSetAddressStep));
            return false;
        }
        if (!waitForAddress(status, address, kAddressTimeoutMs)) {
            emit finished(Flash, false);
            return false;
        }
        return true;
    };

    // The first block goes last: an image cut short never has a valid start.
    quint32 offset = 0;
    if (imageSize > kBulkBlock) {
        setStep(blockStep(kBulkBlock, kBulkBlock, imageSize));
        if (!moveTo(kBulkBlock))
            return FastResult::Handled;
        // bulkWrite() is given no image offset, so the blocks rely on the position set by moveTo()
        // and must go out in ascending order.
        for (offset = kBulkBlock; offset < imageSize; offset += kBulkBlock) {
            setStep(blockStep(offset, kBulkBlock, imageSize));
            if (abortRequested()) {
                failCommand(Flash, ERR_COMM, tr("aborted"));
                return FastResult::Handled;
            }
            if (!m_hid->bulkWrite(kBulkInterface, image.mid(int(offset), kBulkBlock),
                                  kBulkTimeoutMs))
                return bulkFailed();
            // Each block must be programmed before the next is sent. False alone does not say who
            // ends the command: bootloaderError tells a reported error from a failure that has
            // already been signalled.
            if (!waitWhileProgramming(status, bootloaderError, offset)) {
                if (!bootloaderError)
                    return FastResult::Handled;
                stopped();
                return FastResult::NotHandled;
            }
            ++confirmed;
            // The last block may be short, so only the bytes it really holds are counted. Without
            // the minimum, sent could exceed what the image contains.
            sent += qMin<quint64>(kBulkBlock, imageSize - offset);
            emit progress(progressPercent(sent, imageSize));
        }
    }

    // Makes sure no programming is under way before the position moves back to 0. If the loop ran,
    // offset is now the first block boundary at or past the image's end; if the image fits one
    // block, it is still 0.
    if (!waitWhileProgramming(status, bootloaderError, offset)) {
        if (!bootloaderError)
            return FastResult::Handled;
        stopped();
        return FastResult::NotHandled;
    }
    setStep(blockStep(0, kBulkBlock, imageSize));
    if (!moveTo(0))
        return FastResult::Handled;
    if (!m_hid->bulkWrite(kBulkInterface, image.left(kBulkBlock), kBulkTimeoutMs))
        return bulkFailed();
    // An error on the first block ends the flash here, with finished(false), instead of handing
    // over to the report path as the earlier blocks do.
    if (!waitWhileProgramming(status, bootloaderError, 0)) {
        if (bootloaderError) {
            stopped();
            emit finished(Flash, false);
        }
        return FastResult::Handled;
    }
    emit progress(100);
    emit finished(Flash, true);
    return FastResult::Handled;
}

void zarada_usb_worker::slowFlash(const QByteArray &image)
{
    // Whatever the bulk path met, the update goes on here.
    forgetCause();
    const quint32 imageSize = quint32(image.size());
    // The image starts over on a fresh erase, so blocks already written by a bulk attempt are
    // neither reused nor counted.
    if (!eraseForFlash(imageSize, false))
        return;

    DFUStatus status;
    quint64 sent = 0;
    // A percentage when it changes, not per report: 2,343 reports for
    // 128 KiB would each wake the receiving thread for a figure it shows
    // already.
    int shown = 0;
    const auto sendPiece = [&](quint32 offset) {
        if (!m_hid->send(Codec::dataReport(image.mid(int(offset), kDataPerReport)),
                         Codec::kDataReport)) {
            setCause(requestLostCause());
            failCommand(Flash, ERR_COMM, tr("data transfer"));
            return false;
        }
        return true;
    };
    // Unlike the helper of the same name in fastFlash(), this one only sends the command;
    // waitFor() has to follow to confirm the new position.
    const auto moveTo = [&](quint32 address) {
        if (!sendCommand(Command::SetAddress, address)) {
            setCause(requestLostCause());
            failCommand(Flash, ERR_COMM, QLatin1String(kSetAddressStep));
            return false;
        }
        return true;
    };
    // Confirms progress by the address the bootloader has reached and ends the command otherwise.
    // A bootloader error is reported with its percentage first, while other failures get only
    // finished from here.
    const auto waitFor = [&](quint32 address) {
        if (waitForAddress(status, address, kAddressTimeoutMs))
            return true;
        if (status.errorCode != 0) {
            setCause(bootloaderErrorCause(status.errorCode));
            emit error(ERR_FLASH, stoppedAt(status, sent, imageSize));
        }
        emit finished(Flash, false);
        return false;
    };

    if (imageSize > kDataPerReport) {
        setStep(blockStep(kDataPerReport, kDataPerReport, imageSize));
        if (!moveTo(kDataPerReport) || !waitFor(kDataPerReport))
            return;
        for (quint32 offset = kDataPerReport; offset < imageSize; offset += kDataPerReport) {
            setStep(blockStep(offset, kDataPerReport, imageSize));
            if (abortRequested()) {
                failCommand(Flash, ERR_COMM, tr("aborted"));
                return;
            }
            // Accepting a piece moves the bootloader's position on by one report, so the piece at
            // offset is confirmed at offset + kDataPerReport. That holds for a shorter last piece
            // too: the wait is still for a full report's distance.
            if (!sendPiece(offset) || !waitFor(offset + kDataPerReport))
                return;
            sent += qMin<quint64>(kDataPerReport, imageSize - offset);
            const int percent = progressPercent(sent, imageSize);
            // shown starts at 0 because eraseForFlash() has already announced that value.
            if (percent != shown) {
                shown = percent;
                emit progress(percent);
            }
        }
    }

    setStep(blockStep(0, kDataPerReport, imageSize));
    // The position lies behind the last piece, so it must be confirmed back at 0 before the first
    // piece is sent.
    if (!moveTo(0) || !waitFor(0))
        return;
    if (!sendPiece(0) || !waitFor(kDataPerReport))
        return;
    // The loop never counts the first piece, so sent stays below the image size there; completion
    // is announced only once that piece is confirmed.
    emit progress(100);
    emit finished(Flash, true);
}

// Gives both flash paths the same wording. The percentage reflects confirmed bytes, without the
// piece that failed.
QString zarada_usb_worker::stoppedAt(const DFUStatus &status, quint64 sent, quint32 imageSize) const
{
    return tr("stopped flashing at %1 - internal error %2")
        .arg(progressPercent(sent, imageSize))
        .arg(statusText(status.errorCode));
}
