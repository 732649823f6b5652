/*
 * Does the framing, polling, queueing and reply timing of a HID proxy, and leaves the device
 * access itself to virtual methods. send() builds a report in m_output and writes it; the poll
 * timer has the next input read into m_input, and processReply() then ends the reply wait, passes
 * the report on and sends the next queued one. waitForInput() reads into the same m_input, from
 * which inputData() takes the payload.
 */
#include "hidproxy.h"

#include <QEventLoop>
#include <QTimerEvent>
#include <algorithm>
#include <cstring>

namespace {
constexpr int kMaxReportId = 255;
} // namespace

HIDProxy::HIDProxy(QObject *parent)
    : QObject(parent), m_input(kDefaultReportSize + 1, '\0'), m_output(kDefaultReportSize + 1, '\0')
{
    // A child, so that it follows the proxy into another thread.
    m_replyTimer.setParent(this);
    m_replyTimer.setSingleShot(true);
    // An interval of 0 means no time-out: send() then does not start this timer.
    m_replyTimer.setInterval(0);
    connect(&m_replyTimer, &QTimer::timeout, this, &HIDProxy::nack);
}

HIDProxy::~HIDProxy() = default;

void HIDProxy::setReportID(int reportId)
{
    if (reportId >= -1 && reportId <= kMaxReportId)
        m_reportId = reportId;
}

void HIDProxy::setReportSize(int size)
{
    if (size < 1 || size > kMaxReportSize)
        return;
    m_reportSize = size;
    // The extra byte is room for a report ID, so a size of 63 gives buffers of 64 bytes.
    m_input = QByteArray(size + 1, '\0');
    m_output = QByteArray(size + 1, '\0');
}

void HIDProxy::setReplyTimeout(int milliseconds)
{
    m_replyTimer.setInterval(std::max(0, milliseconds));
}

void HIDProxy::setPollInterval(int milliseconds)
{
    // startPolling() does nothing while a timer ID is set, so the old timer has to go before a new
    // interval can take effect. With the device closed the interval is only stored.
    if (m_pollTimerId != -1) {
        killTimer(m_pollTimerId);
        m_pollTimerId = -1;
    }
    if (milliseconds < 0) {
        m_pollInterval = -1;
        return;
    }
    m_pollInterval = std::max(milliseconds, kMinPollInterval);
    startPolling();
}

void HIDProxy::startPolling()
{
    if (m_pollInterval >= 0 && m_pollTimerId == -1 && isOpen())
        m_pollTimerId = startTimer(m_pollInterval, Qt::CoarseTimer);
}

void HIDProxy::stopTraffic()
{
    if (replyTimeout() != 0)
        m_replyTimer.stop();
    m_queue.clear();
    if (m_pollTimerId != -1) {
        killTimer(m_pollTimerId);
        m_pollTimerId = -1;
    }
}

bool HIDProxy::isReportIdArgument(int reportId)
{
    return reportId >= -2 && reportId <= kMaxReportId;
}

int HIDProxy::outputReportId(int reportId) const
{
    if (reportId >= 0)
        return reportId;
    return reportId == -1 ? m_reportId : -1;
}

int HIDProxy::featureReportId(int reportId) const
{
    if (reportId >= 0)
        return reportId;
    // Without a default ID, max(-1, 0) gives 0, the ID byte of devices that do not number their
    // reports.
    return std::max(m_reportId, 0);
}

bool HIDProxy::send(const QByteArray &data, int reportId)
{
    return send(data.constData(), int(data.size()), reportId);
}

bool HIDProxy::send(const char *data, int length, int reportId)
{
    if (!isReportIdArgument(reportId) || length < 0 || (length > 0 && !data))
        return false;
    // Every report sent starts a new wait for its reply.
    if (replyTimeout() != 0) {
        m_replyTimer.stop();
        m_replyTimer.start();
    }
    // With a report size of 63, ID 5 goes into byte 0, the payload starts at byte 1 and 64 bytes
    // are written; without an ID the payload starts at byte 0 and 63 bytes are written.
    const int id = outputReportId(reportId);
    const int offset = id >= 0 ? 1 : 0;
    if (id >= 0)
        m_output[0] = char(id);
    // The bytes after a short payload are zeros, never an earlier report's.
    std::memset(m_output.data() + offset, 0, size_t(m_reportSize));
    if (length != 0)
        std::memcpy(m_output.data() + offset, data, size_t(std::min(length, m_reportSize)));
    return writeReport(offset + m_reportSize);
}

bool HIDProxy::sendFeature(const QByteArray &data, int reportId)
{
    if (!isReportIdArgument(reportId) || data.size() > m_reportSize)
        return false;
    const QByteArray report = char(featureReportId(reportId)) + data;
    return writeFeatureReport(report.constData(), int(report.size()));
}

void HIDProxy::timerEvent(QTimerEvent *)
{
    if (isOpen()) {
        processReply(readReport());
        return;
    }
    m_queue.clear();
    if (m_pollTimerId != -1) {
        killTimer(m_pollTimerId);
        m_pollTimerId = -1;
    }
}

void HIDProxy::processReply(int count)
{
    if (count > 0) {
        // A report of another ID is not the reply we wait for.
        if (m_reportId == -1 || quint8(m_input.at(0)) == m_reportId) {
            if (replyTimeout() != 0)
                m_replyTimer.stop();
            emit processInRequest(m_input.left(std::min(count, int(m_input.size()))));
        }
    } else if (count < 0) {
        close();
        emit disconnected();
    }
    // At most one queued report leaves per call. With a time-out set, send() starts the wait
    // again, and the rest stay queued for later calls.
    if (!m_replyTimer.isActive() && !m_queue.isEmpty())
        send(m_queue.takeFirst(), -2);
}

void HIDProxy::request(const QByteArray &data, int reportId)
{
    // An idle timer is not enough: while older reports are queued, a new one goes behind them,
    // which keeps the order.
    if (!m_replyTimer.isActive() && m_queue.isEmpty()) {
        send(data, reportId);
        return;
    }
    if (data.isEmpty() || !isReportIdArgument(reportId))
        return;
    // Framed now: the queue sends it later without adding an ID byte.
    const int id = outputReportId(reportId);
    m_queue.append(id >= 0 ? char(id) + data : data);
}

void HIDProxy::nack()
{
    // Closing comes first, so that slots connected to these signals find the proxy closed.
    close();
    emit disconnected();
    emit deviceChanged(QString());
}

int HIDProxy::waitForInput(int timeoutMs)
{
    // The local event loop keeps other events running during the wait. A read that brings nothing
    // arms the zero-interval poll again; a report, a lost device or the guard ends the loop.
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    guard.setInterval(std::max(0, timeoutMs));
    QTimer poll;
    poll.setSingleShot(true);
    poll.setInterval(0);
    int result = -1;
    // Timers that are due together may both fire before the loop returns;
    // the first outcome counts.
    bool done = false;
    connect(&guard, &QTimer::timeout, &loop, [&] {
        if (done)
            return;
        done = true;
        result = -1;
        loop.quit();
    });
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            return;
        result = readReport();
        if (result == 0) {
            poll.start();
            return;
        }
        done = true;
        if (result < 0) {
            close();
            emit disconnected();
        }
        loop.quit();
    });
    poll.start();
    guard.start();
    loop.exec();
    poll.stop();
    guard.stop();
    // A 64-byte report with an ID counts as 63, in step with inputData(), which skips that byte.
    if (result > 0 && m_reportId >= 0)
        --result;
    return result;
}

QByteArray HIDProxy::inputData(int length) const
{
    const int offset = m_reportId >= 0 ? 1 : 0;
    return m_input.mid(offset, std::max(0, length));
}
