/*
 * Carries out the device-independent part of the updater's commands: opening and checking
 * packages, polling the bootloader's status, timing waits and reporting failures. A transport
 * subclass supplies readStatus, and nearly everything here that asks about the device goes through
 * it, mostly by way of pollStatus. A package checked by checkfw stays open in m_package, and
 * openPackageForFlash then takes either the short path for that file or the full check, both
 * ending in readImage. Helpers differ in how far they report a failure: some emit only the error,
 * others also emit finished, and callers rely on that to end a command once. The step, cause and
 * first error gathered on the way are turned into one IFailure by the constructor's finished
 * handler, which then clears them along with the abort flag.
 */
#include "zarada_worker.h"

#include "firmwarepackagecodec.h"
#include "packagemessages.h"

#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <climits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A file opened from a descriptor keeps the name it was opened by, which QFile
// forgets, for the messages that name the package and for the flash that
// takes a checked package by its path.
class NamedFile : public QFile
{
public:
    explicit NamedFile(const QString &name) : m_name(name) {}
    // openPackageForFlash compares this name with the path it is given to recognise a package that
    // was already checked.
    QString fileName() const override { return m_name; }

private:
    QString m_name;
};

// Lets callers pass null for a text they don't need.
void setIfWanted(QString *out, const QString &value)
{
    if (out)
        *out = value;
}

} // namespace

zarada_worker::zarada_worker(QObject *parent) : QObject(parent)
{
    registerDFUStatusMetaType();
    // Connected before anyone else listens: the IFailure goes out ahead of
    // the finished it explains.
    connect(this, &zarada_worker::error, this, [this](int code, const QVariant &param) {
        // Only the first error that ends a command is kept. A package that is too large emits the
        // size message first and the general "invalid" text second, and the size message is the
        // one worth showing as the cause.
        if (code != ERR_COMM_NONF && m_firstError.isEmpty())
            m_firstError = param.toString();
    });
    connect(this, &zarada_worker::finished, this, [this](int, bool ok) {
        // An explicitly set cause wins over the first error, which may be no more than a protocol
        // step name such as GET_STATUS.
        const QString cause = m_cause.isEmpty() ? m_firstError : m_cause;
        if (!ok && !cause.isEmpty())
            emit info(IFailure, QStringList{m_step, cause});
        m_step.clear();
        forgetCause();
        // A stop belongs to the command it was asked in: one that ends with
        // it must not stop the next.
        clearAbort();
    });
}

// A queued slot call arrives as a MetaCall event and QObject::event runs the slot. The acquire has
// to come before that, so that the slot sees what the queuing thread wrote before its release.
bool zarada_worker::event(QEvent *event)
{
    if (event->type() == QEvent::MetaCall)
        m_inbound.acquire();
    return QObject::event(event);
}

void zarada_worker::forgetCause()
{
    m_cause.clear();
    m_firstError.clear();
}

QString zarada_worker::blockStep(quint32 offset, int blockSize, qint64 imageSize)
{
    // Rounds up so that a partial last block counts: 2100 bytes in blocks of 1024 give 3123 / 1024
    // = 3, and offset 2048 is block 3 of 3. An empty image still counts as one block. blockSize
    // must not be zero.
    const qint64 blocks = std::max<qint64>(1, (imageSize + blockSize - 1) / blockSize);
    return tr("writing block %1 of %2 (byte %3)")
        .arg(qint64(offset) / blockSize + 1)
        .arg(blocks)
        .arg(offset);
}

QString zarada_worker::statusLostCause()
{
    return tr("the device did not answer its status request (GET_STATUS); it may have been "
              "unplugged");
}

QString zarada_worker::requestLostCause()
{
    return tr("the request did not reach the device; it may have been unplugged");
}

QString zarada_worker::bootloaderErrorCause(int errorCode)
{
    return tr("the bootloader reported error %1 (%2)").arg(errorCode).arg(statusText(errorCode));
}

int zarada_worker::eraseLimitMs(quint32 space) const
{
    // Started KiB count in full. With the default limits 256 KiB give 25600 ms, so the minimum of
    // 30000 applies, while 512 KiB give 51200 ms. The 64-bit product is cut to INT_MAX before it
    // is narrowed.
    const qint64 bySpace = (qint64(space) + 1023) / 1024 * m_limits.eraseMsPerKiB;
    return int(std::min<qint64>(std::max<qint64>(m_limits.eraseMinimumMs, bySpace), INT_MAX));
}

std::unique_ptr<QFile> zarada_worker::openRegularFile(const QString &path, QString *errorMessage)
{
#ifdef Q_OS_UNIX
    auto file = std::make_unique<NamedFile>(path);
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK makes the open of a FIFO without a writer return at once, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setIfWanted(errorMessage, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    struct stat info = {};
    // The type is asked of the open descriptor, not of the path, so the file tested is the file
    // that will be read even if the path is replaced in between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        setIfWanted(errorMessage, tr("it is not a regular file"));
        return nullptr;
    }
    // Reads of a regular file never wait; blocking again is what QFile expects.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // After a successful open the QFile owns the descriptor and closes it. Until then it has to be
    // closed by hand, as on each failure path here.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setIfWanted(errorMessage, file->errorString());
        return nullptr;
    }
#else
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        setIfWanted(errorMessage, file->errorString());
        return nullptr;
    }
#endif
    return file;
}

int zarada_worker::progressPercent(qint64 done, qint64 total)
{
    if (total <= 0)
        return 100;
    // Adding half the divisor rounds halves up: 1 of 8 gives 208 / 16 = 13, and 1 of 3 gives 203 /
    // 6 = 33.
    return int((done * 200 + total) / (2 * total));
}

void zarada_worker::checkfw(QString file)
{
    // Cleared before anything can fail, so a refused package never counts as accepted for the next
    // flash.
    m_packageChecked = false;
    // A stop asked after an earlier command had ended is no stop of this one.
    clearAbort();
    setStep(tr("checking the package"));
    QString reason;
    m_package = openRegularFile(file, &reason);
    if (!m_package) {
        failCommand(CheckFW, ERR_DFU, tr("Cannot read from %1: %2").arg(file, reason));
        return;
    }
    QString message;
    if (!checkFirmwarePackage(m_package.get(), &m_packageText, &message)) {
        m_package.reset();
        failCommand(CheckFW, m_statusLost ? ERR_COMM : ERR_DFU, message);
        return;
    }
    // Kept open: the flash that follows writes the very file checked here,
    // even if the path is given another file meanwhile.
    m_packageChecked = true;
    // The check has read past the header and text, so this position is the first image byte.
    // checkedPackageFits returns to it.
    m_imageStart = m_package->pos();
    emit info(IDfuDescr, m_packageText);
    emit finished(CheckFW, true);
}

void zarada_worker::abort()
{
    m_abort.store(true);
}

bool zarada_worker::checkFirmwarePackage(QIODevice *device, QString *text, QString *errorMessage)
{
    const QString name = PackageMessages::fileName(device);
    // The header is judged before the device is asked, so a malformed package costs no status
    // exchange.
    const FirmwarePackageCodec::Header header = FirmwarePackageCodec::readHeader(*device);
    if (header.error != FirmwarePackageCodec::Error::None) {
        setIfWanted(errorMessage, PackageMessages::firmware(header.error, name));
        return false;
    }
    // No bootloader to ask is a failed link, not a package for another
    // board: the step's name, and the package is not refused for it.
    DFUStatus status;
    // Uses readStatus rather than pollStatus because the callers emit the error themselves and
    // choose its code by m_statusLost. pollStatus would report the same failure twice.
    m_statusLost = !readStatus(status);
    if (m_statusLost) {
        setCause(statusLostCause());
        setIfWanted(errorMessage, QString::fromLatin1(kGetStatusStep));
        return false;
    }
    if (status.boardId != header.boardId) {
        setIfWanted(errorMessage, PackageMessages::otherBoard(name));
        return false;
    }
    const FirmwarePackageCodec::Body body = FirmwarePackageCodec::readText(*device, header);
    if (body.error != FirmwarePackageCodec::Error::None) {
        setIfWanted(errorMessage, PackageMessages::firmware(body.error, name));
        return false;
    }
    setIfWanted(text, body.text);
    return true;
}

bool zarada_worker::readDataPackage(QIODevice *device, QString *text,
                                    QVector<DataPackageEntry> *entries, QString *errorMessage)
{
    if (entries)
        entries->clear();
    const DataPackageCodec::Content content = DataPackageCodec::read(*device);
    if (content.error != DataPackageCodec::Error::None) {
        setIfWanted(errorMessage,
                    PackageMessages::data(content.error, PackageMessages::fileName(device),
                                          device->errorString()));
        return false;
    }
    setIfWanted(text, content.text);
    if (entries)
        *entries = content.entries;
    return true;
}

bool zarada_worker::writeDataPackage(QIODevice *device, const QString &text,
                                     const QVector<DataPackageRegion> &regions)
{
    device->write(DataPackageCodec::header(text, regions));
    return true;
}

bool zarada_worker::acceptDevice(const QString &name)
{
    m_package.reset();
    // Without the flag the next flash takes the full path in openPackageForFlash, which compares
    // the board again with the new device.
    m_packageChecked = false;
    emit info(ISerial, name);
    return true;
}

bool zarada_worker::checkIdle(int command)
{
    DFUStatus status;
    // pollStatus has already emitted its error, so only finished is still due; failCommand would
    // add a second error.
    if (!pollStatus(status)) {
        emit finished(command, false);
        return false;
    }
    if (status.flags & DFUStatus::kNotIdleMask) {
        failCommand(command, ERR_COMM, tr("The device is busy. Please try again later."));
        return false;
    }
    return true;
}

bool zarada_worker::checkFirmwareFile(QFile &file)
{
    QString text;
    QString message;
    if (!checkFirmwarePackage(&file, &text, &message)) {
        emit error(m_statusLost ? ERR_COMM : ERR_DFU, message);
        return false;
    }
    // Sent before the size check, so the text is announced even for a package that turns out too
    // large.
    emit info(IDfuDescr, text);
    DFUStatus status;
    m_statusLost = !pollStatus(status);
    if (m_statusLost)
        return false;
    // The file stands at the image start here, so size minus position is the image length.
    const qint64 excess = FirmwarePackageCodec::excessOver(file.size() - file.pos(), status.space);
    if (excess > 0) {
        emit error(ERR_DFU, PackageMessages::tooLarge(PackageMessages::fileName(&file), excess));
        return false;
    }
    return true;
}

bool zarada_worker::waitForAddress(DFUStatus &status, quint32 address, int timeoutMs)
{
    // At least 1, since a pause set to 0 would otherwise divide by zero below.
    const int pollMs = std::max(1, m_pauses.addressPollMs);
    // Rounded up: 120 ms at 50 ms per poll give 169 / 50 = 3 reads. A timeout of 0 gives no read
    // at all, and status then stays as the caller passed it.
    const int attempts = (timeoutMs + pollMs - 1) / pollMs;
    for (int i = 0; i < attempts; ++i) {
        // Nothing is emitted for an abort, so the caller has to end the command in its own words.
        if (abortRequested())
            return false;
        if (!pollStatus(status))
            return false;
        if (status.errorCode != 0)
            break;
        // The right address is not enough: while an erase or programming bit is set the bootloader
        // is not ready for the next step.
        const bool working = status.flags & (DFUStatus::kErasing | DFUStatus::kProgramming);
        if (!working && status.address == address)
            return true;
        waitMs(pollMs);
    }
    // Reached through an error code or after the last attempt; the code in the last reply tells
    // which.
    if (status.errorCode != 0)
        setCause(bootloaderErrorCause(status.errorCode));
    else
        setCause(tr("the bootloader did not reach byte %1 within %2 ms (SET_ADDRESS)")
                     .arg(address)
                     .arg(timeoutMs));
    emit error(ERR_COMM, QString::fromLatin1(kSetAddressStep));
    return false;
}

void zarada_worker::waitMs(int ms)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Waits are protocol steps counted in the flashing time: no coarse slack.
    timer.setTimerType(Qt::PreciseTimer);
    // The timeout can only be delivered once loop.exec() runs, so starting the timer first loses
    // no quit, even for a wait of 0. Queued slots run inside that loop, so members may have
    // changed when waitMs returns.
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

bool zarada_worker::pollStatus(DFUStatus &status)
{
    if (readStatus(status))
        return true;
    setCause(statusLostCause());
    emit error(ERR_COMM, QString::fromLatin1(kGetStatusStep));
    return false;
}

void zarada_worker::failCommand(int command, int code, const QVariant &param)
{
    // The error has to precede finished: the finished handler builds the IFailure from the
    // recorded error and then forgets it.
    emit error(code, param);
    emit finished(command, false);
}

bool zarada_worker::openPackageForFlash(const QString &source, const QString &cannotRead,
                                        const QString &invalid, QByteArray *image)
{
    // The paths are compared as text, so another spelling of the same path takes the full check.
    const bool checked = m_package && m_packageChecked && m_package->fileName() == source;
    // An acceptance serves one flash only; a repeated flash opens and checks the file anew.
    m_packageChecked = false;
    setStep(tr("checking the package"));
    if (checked)
        return checkedPackageFits(invalid, image);
    QString reason;
    m_package = openRegularFile(source, &reason);
    if (!m_package) {
        failCommand(Flash, ERR_COMM, cannotRead.arg(source, reason));
        return false;
    }
    if (!checkFirmwareFile(*m_package)) {
        // checkFirmwareFile has already reported the error. A lost status needs only finished,
        // while a refused package also gets the caller's `invalid` text.
        if (m_statusLost)
            emit finished(Flash, false);
        else
            failCommand(Flash, ERR_COMM, invalid);
        return false;
    }
    // A lost status is the link's failure: the file is not to blame.
    DFUStatus status;
    if (!pollStatus(status)) {
        emit finished(Flash, false);
        return false;
    }
    // Each of the two ends the command itself when it fails, so the result is just passed on.
    return readImage(status.space, invalid, image) && checkIdle(Flash);
}

bool zarada_worker::checkedPackageFits(const QString &invalid, QByteArray *image)
{
    // The board was compared when the package was checked; the space and the
    // idle state need one status read, not three.
    emit info(IDfuDescr, m_packageText);
    QFile &file = *m_package;
    file.seek(m_imageStart);
    // A lost status is the link's failure: the file is not to blame.
    DFUStatus status;
    if (!pollStatus(status)) {
        emit finished(Flash, false);
        return false;
    }
    if (!readImage(status.space, invalid, image))
        return false;
    if (status.flags & DFUStatus::kNotIdleMask) {
        failCommand(Flash, ERR_COMM, tr("The device is busy. Please try again later."));
        return false;
    }
    return true;
}

bool zarada_worker::readImage(quint32 space, const QString &invalid, QByteArray *image)
{
    QFile &file = *m_package;
    const QString name = PackageMessages::fileName(&file);
    // The caller must have left the file at the image start. With 600 image bytes and a space of
    // 1000, the read below asks for 601 and gets 600; with 1500 image bytes it asks for 1001 and
    // gets them all, which shows the image is too large.
    const qint64 imageStart = file.pos();
    // QIODevice::read allocates what it is asked for before it reads: the
    // file's own size bounds the request, not only the space a bootloader
    // claims. One byte beyond both tells a file that grew since its size was
    // measured from one that fits exactly.
    const qint64 measured = std::max<qint64>(0, file.size() - imageStart);
    *image = file.read(std::min<qint64>(qint64(space), measured) + 1);
    // Checked before the sizes, because a failed read can return too few bytes and would otherwise
    // be blamed on the package's content.
    if (file.error() != QFileDevice::NoError) {
        setCause(tr("the firmware file cannot be read: %1").arg(file.errorString()));
        emit error(ERR_READ, file.errorString());
        failCommand(Flash, ERR_COMM, tr("cannot read the firmware file"));
        return false;
    }
    if (image->size() > qint64(space)) {
        const qint64 excess = FirmwarePackageCodec::excessOver(file.size() - imageStart, space);
        // The size is measured again for the message and may have changed since the read, so the
        // excess is stated as at least one byte.
        emit error(ERR_DFU, PackageMessages::tooLarge(name, std::max<qint64>(excess, 1)));
        failCommand(Flash, ERR_COMM, invalid);
        return false;
    }
    // Only a file that grew can fill the extra byte here, since an image beyond the space was
    // handled above.
    if (image->size() > measured) {
        failCommand(Flash, ERR_COMM,
                    tr("the firmware file grew while it was read; nothing was erased"));
        return false;
    }
    // The first block is what the bootloader starts: an empty one, or one of
    // nothing but erased-flash or zero bytes, would leave a device that never
    // runs a firmware again, so it is never written.
    if (!FirmwarePackageCodec::hasStart(*image)) {
        emit error(ERR_DFU, PackageMessages::noStart(name));
        failCommand(Flash, ERR_COMM, invalid);
        return false;
    }
    return true;
}

bool zarada_worker::stoppedBeforeErase()
{
    if (!abortRequested())
        return false;
    failCommand(Flash, ERR_COMM, tr("stopped before the erase; the old firmware is untouched"));
    return true;
}

bool zarada_worker::programmingTimedOut(const QElapsedTimer &clock, quint32 offset)
{
    // False means the caller may go on polling; clock must have been started for this block.
    if (clock.elapsed() <= m_limits.blockMs)
        return false;
    // The short text becomes the IFailure cause, the longer error below tells the user what to do.
    // Seconds are rounded up, so 5000 ms read as 5 and a limit of 300 ms as 1 rather than 0.
    setCause(
        tr("the block was still being programmed after %1 s").arg((m_limits.blockMs + 999) / 1000));
    failCommand(Flash, ERR_COMM,
                tr("writing: the block at byte %1 was still being programmed after %2 s; the "
                   "image is incomplete and the device stays in its bootloader, flash it again")
                    .arg(offset)
                    .arg((m_limits.blockMs + 999) / 1000));
    return true;
}

void zarada_worker::reportStatus(bool haveTransport, const QString &noTransport,
                                 const QString &failed)
{
    if (!haveTransport) {
        failCommand(Status, ERR_COMM, noTransport);
        return;
    }
    DFUStatus status;
    // readStatus is used directly so that the transport's own `failed` text is reported instead of
    // the GET_STATUS step name.
    if (!readStatus(status)) {
        failCommand(Status, ERR_COMM, failed);
        return;
    }
    emit info(IStatus, QVariant::fromValue(status));
    emit finished(Status, true);
}

bool zarada_worker::waitWhileErasing(int command, int errorCode, const QString &errorText,
                                     const QString &aborted)
{
    QElapsedTimer clock;
    clock.start();
    // The offered space is known only from the replies, so the limit starts at the minimum and is
    // raised below; a later, smaller space never shortens it.
    int limitMs = m_limits.eraseMinimumMs;
    for (;;) {
        // The pause comes before the read, because a first reply with the erasing bit clear
        // already counts as a finished erase.
        waitMs(m_pauses.erasePollMs);
        emit progress(-1);
        // This ends only the waiting: no request is sent to the device to stop its erase.
        if (abortRequested()) {
            failCommand(command, ERR_COMM, aborted);
            return false;
        }
        DFUStatus status;
        if (!pollStatus(status)) {
            emit finished(command, false);
            return false;
        }
        // Tested before the erasing bit, so a reported error ends the wait even if that bit is
        // still set, and is not taken for success if it is clear.
        if (status.errorCode != 0) {
            setCause(bootloaderErrorCause(status.errorCode));
            failCommand(command, errorCode, errorText);
            return false;
        }
        if (!(status.flags & DFUStatus::kErasing))
            return true;
        limitMs = std::max(limitMs, eraseLimitMs(status.space));
        // Judged only after a reply that still shows erasing, so an erase that finished late but
        // is seen as done still succeeds.
        if (clock.elapsed() > limitMs) {
            setCause(
                tr("the device still reported erasing after %1 s").arg((limitMs + 999) / 1000));
            failCommand(command, ERR_COMM,
                        tr("erasing: the device still reports erasing after %1 s; its old "
                           "firmware may be gone and it stays in its bootloader: unplug it, plug "
                           "it in again and flash again")
                            .arg((limitMs + 999) / 1000));
            return false;
        }
    }
}
