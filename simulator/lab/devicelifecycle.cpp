/*
 * Each signal of the lab starts a single-shot timer, and when it fires the board is plugged again,
 * as bootloader or as fan. A board that starts firmware first has its flash contents searched for
 * a version, which is handed to its fan.
 */
#include "devicelifecycle.h"

#include "devicelab.h"

#include <QRegularExpression>
#include <QTimer>

namespace {
// As the fan emulator's identification writes versions: "3.2Z", "1.9Z".
constexpr int kMaxVersionLength = 16;
} // namespace

DeviceLifecycle::DeviceLifecycle(DeviceLab &lab, int delayMs, QObject *parent)
    : QObject(parent), m_lab(lab), m_delayMs(delayMs), m_bootloaderBoards(lab.boardCount())
{
    connect(&lab, &DeviceLab::fanRestartedIntoBootloader, this, [this](int board) {
        // With this object as the timer's context, a return still pending is dropped when the
        // object is destroyed.
        QTimer::singleShot(m_delayMs, this, [this, board] { enterBootloader(board); });
    });
    connect(&lab, &DeviceLab::firmwareStarted, this, [this](int board) {
        QTimer::singleShot(m_delayMs, this, [this, board] { startFirmware(board); });
    });
}

void DeviceLifecycle::setBootloaderBoards(int count)
{
    m_bootloaderBoards = count;
}

QString DeviceLifecycle::firmwareVersionIn(const QByteArray &image)
{
    static const QRegularExpression marker(
        QStringLiteral("fw ([0-9A-Za-z.]{1,%1})").arg(kMaxVersionLength));
    // Every byte, zeros included: an image is binary.
    return marker.match(QString::fromLatin1(image.constData(), image.size())).captured(1);
}

void DeviceLifecycle::enterBootloader(int board)
{
    // With a count of 1, board 0 gets its bootloader and board 1 its fan.
    if (board >= m_bootloaderBoards)
        m_lab.plugFan(board);
    else if (!m_lab.isBootloaderPlugged(board))
        m_lab.plugBootloader(board);
}

void DeviceLifecycle::startFirmware(int board)
{
    const QString version = firmwareVersionIn(m_lab.bootloader(board).flashContents());
    // An image without a marker leaves the fan's version as it was.
    if (!version.isEmpty())
        m_lab.fan(board).setFirmwareVersion(version);
    m_lab.plugFan(board);
}
