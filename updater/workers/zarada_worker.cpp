#include "zarada_worker.h"

#include "firmwarepackagecodec.h"
#include "packagemessages.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace {

constexpr int kAddressPollMs = 50;
constexpr int kErasePollMs = 100;

void setIfWanted(QString *out, const QString &value)
{
    if (out)
        *out = value;
}

} // namespace

zarada_worker::zarada_worker(QObject *parent) : QObject(parent)
{
    registerDFUStatusMetaType();
}

int zarada_worker::progressPercent(qint64 done, qint64 total)
{
    if (total <= 0)
        return 100;
    return int((done * 200 + total) / (2 * total));
}

void zarada_worker::checkfw(QString file)
{
    m_packageChecked = false;
    m_package = std::make_unique<QFile>(file);
    if (!m_package->open(QIODevice::ReadOnly)) {
        failCommand(CheckFW, ERR_DFU,
                    tr("Cannot read from %1: %2").arg(file, m_package->errorString()));
        m_package.reset();
        return;
    }
    QString message;
    if (!checkFirmwarePackage(m_package.get(), &m_packageText, &message)) {
        m_package.reset();
        failCommand(CheckFW, ERR_DFU, message);
        return;
    }
    // Kept open: the flash that follows writes the very file checked here,
    // even if the path is given another file meanwhile.
    m_packageChecked = true;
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
    const FirmwarePackageCodec::Header header = FirmwarePackageCodec::readHeader(*device);
    if (header.error != FirmwarePackageCodec::Error::None) {
        setIfWanted(errorMessage, PackageMessages::firmware(header.error, name));
        return false;
    }
    // No bootloader to ask is reported like another board: either way the
    // package cannot be shown to fit this device.
    DFUStatus status;
    if (!readStatus(status) || status.boardId != header.boardId) {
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
    m_packageChecked = false;
    emit info(ISerial, name);
    return true;
}

bool zarada_worker::checkIdle(int command)
{
    DFUStatus status;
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
        emit error(ERR_DFU, message);
        return false;
    }
    emit info(IDfuDescr, text);
    DFUStatus status;
    if (!pollStatus(status))
        return false;
    const qint64 excess = FirmwarePackageCodec::excessOver(file.size() - file.pos(), status.space);
    if (excess > 0) {
        emit error(ERR_DFU, PackageMessages::tooLarge(PackageMessages::fileName(&file), excess));
        return false;
    }
    return true;
}

bool zarada_worker::waitForAddress(DFUStatus &status, quint32 address, int timeoutMs)
{
    const int attempts = (timeoutMs + kAddressPollMs - 1) / kAddressPollMs;
    for (int i = 0; i < attempts; ++i) {
        if (abortRequested())
            return false;
        if (!pollStatus(status))
            return false;
        if (status.errorCode != 0)
            break;
        const bool working = status.flags & (DFUStatus::kErasing | DFUStatus::kProgramming);
        if (!working && status.address == address)
            return true;
        waitMs(kAddressPollMs);
    }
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
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

bool zarada_worker::pollStatus(DFUStatus &status)
{
    if (readStatus(status))
        return true;
    emit error(ERR_COMM, QString::fromLatin1(kGetStatusStep));
    return false;
}

void zarada_worker::failCommand(int command, int code, const QVariant &param)
{
    emit error(code, param);
    emit finished(command, false);
}

QFile *zarada_worker::openPackageForFlash(const QString &source, const QString &cannotRead,
                                          const QString &invalid)
{
    const bool checked = m_package && m_packageChecked && m_package->fileName() == source;
    m_packageChecked = false;
    if (checked)
        return checkedPackageFits(invalid) ? m_package.get() : nullptr;
    m_package = std::make_unique<QFile>(source);
    if (!m_package->open(QIODevice::ReadOnly)) {
        failCommand(Flash, ERR_COMM, cannotRead.arg(source, m_package->errorString()));
        return nullptr;
    }
    if (!checkFirmwareFile(*m_package)) {
        failCommand(Flash, ERR_COMM, invalid);
        return nullptr;
    }
    return checkIdle(Flash) ? m_package.get() : nullptr;
}

bool zarada_worker::checkedPackageFits(const QString &invalid)
{
    // The board was compared when the package was checked; the space and the
    // idle state need one status read, not three.
    emit info(IDfuDescr, m_packageText);
    QFile &file = *m_package;
    file.seek(m_imageStart);
    DFUStatus status;
    if (!pollStatus(status)) {
        failCommand(Flash, ERR_COMM, invalid);
        return false;
    }
    const qint64 excess = FirmwarePackageCodec::excessOver(file.size() - file.pos(), status.space);
    if (excess > 0) {
        emit error(ERR_DFU, PackageMessages::tooLarge(PackageMessages::fileName(&file), excess));
        failCommand(Flash, ERR_COMM, invalid);
        return false;
    }
    if (status.flags & DFUStatus::kNotIdleMask) {
        failCommand(Flash, ERR_COMM, tr("The device is busy. Please try again later."));
        return false;
    }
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
    for (;;) {
        waitMs(kErasePollMs);
        emit progress(-1);
        if (abortRequested()) {
            failCommand(command, ERR_COMM, aborted);
            return false;
        }
        DFUStatus status;
        if (!pollStatus(status)) {
            emit finished(command, false);
            return false;
        }
        if (status.errorCode != 0) {
            failCommand(command, errorCode, errorText);
            return false;
        }
        if (!(status.flags & DFUStatus::kErasing))
            return true;
    }
}
