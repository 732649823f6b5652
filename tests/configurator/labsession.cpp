/*
 * Drives a real TSVorlan window against the emulated fan, from the first listing of the port to a
 * polled link. start() creates the window and the dialog watcher, so it must have succeeded before
 * a method that touches either is called. Actions go through the window's own widgets, and their
 * outcome is read from the commands the fan received or the texts the window shows. The waits all
 * end in waitFor(), which keeps events running while it looks.
 */
#include "labsession.h"

#include "mainwindowfixture.h"
#include "quitprobe.h"

#include <QComboBox>
#include <QEventLoop>
#include <QCommandLinkButton>
#include <QLabel>
#include <QSerialPort>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using namespace MainWindowView;

LabSession::LabSession()
{
    // Settings saved by an earlier session must be gone before start() builds the window.
    QSettings().clear();
    fan().setLatencyMicros(0, 0);
    fan().setFlashEraseMicros(0);
    fan().setDutyPercent(kDuty);
}

LabSession::~LabSession()
{
    // Both go before m_lab, which as a member outlives this body. The quit flag is cleared last,
    // so that a quit raised while the window closes does not reach the next session.
    m_watcher.reset();
    m_window.reset();
    takeQuitRequest();
}

bool LabSession::start(QString *why)
{
    if (!m_lab.isValid()) {
        *why = m_lab.errorString();
        return false;
    }
    m_window.reset(new TSVorlan);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.data())) {
        *why = QStringLiteral("window not exposed");
        return false;
    }
    m_watcher.reset(new ModalWatcher);
    auto *ports = child<QComboBox>(m_window.data(), "portCombo");
    // Looked up by item data, because the item's text holds more than the port's name.
    if (!waitFor([&] { return ports->findData(m_lab.fanPortName()) >= 0; })) {
        *why = QStringLiteral("port %1 not listed").arg(m_lab.fanPortName());
        return false;
    }
    return true;
}

QSerialPort *LabSession::port() const
{
    return m_window->findChild<QSerialPort *>();
}

FanLink *LabSession::link() const
{
    return m_window->findChild<FanLink *>();
}

FanLink::Timing LabSession::quickTiming()
{
    FanLink::Timing timing;
    timing.firstIdentifyTimeoutMs = 1000;
    timing.replyTimeoutMs = 500;
    timing.slowReplyTimeoutMs = 1500;
    timing.pollIntervalMs = 1000;
    return timing;
}

QString LabSession::temperatureText() const
{
    auto *label = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("temperatureLabel"));
    // A missing label reads as empty text, which connectAndPoll() takes as no poll answered yet.
    return label ? label->text() : QString();
}

bool LabSession::pressConnect()
{
    auto *ports = child<QComboBox>(m_window.data(), "portCombo");
    const int index = ports->findData(m_lab.fanPortName());
    if (index < 0)
        return false;
    ports->setCurrentIndex(index);
    auto *connectButton = child<QCommandLinkButton>(m_window.data(), "connectButton");
    // click() does nothing on a disabled button, so the caller learns it here instead of waiting
    // for a time-out.
    if (!connectButton->isEnabled())
        return false;
    connectButton->click();
    return true;
}

bool LabSession::connectAndPoll()
{
    // Counted before the click, so that commands of an earlier connection do not pass for this
    // one's: with 4 already received, the wait is for 8.
    const int before = fan().receivedCommands().size();
    if (!pressConnect())
        return false;
    // "I", then the first poll's three lines, all answered.
    return waitCommands(before + 4) && waitFor([this] { return !temperatureText().isEmpty(); });
}

bool LabSession::openConfig()
{
    // A message of an earlier transfer must not pass for this one's.
    m_window->statusBar()->clearMessage();
    action(m_window.data(), "actionConfig")->trigger();
    return waitStatus(QStringLiteral("Config read"));
}

void LabSession::injectFault(const QString &faultText, const QByteArray &bytes)
{
    QString error;
    FanFault parsed = FanFault::parse(faultText, &error);
    if (!error.isEmpty())
        qFatal("bad fault %s: %s", qPrintable(faultText), qPrintable(error));
    if (!bytes.isEmpty())
        parsed.bytes = bytes;
    fan().injectFault(parsed);
}

bool LabSession::waitCommands(int count, int timeoutMs)
{
    return waitFor([&] { return fan().receivedCommands().size() >= count; }, timeoutMs);
}

bool LabSession::waitStatus(const QString &text, int timeoutMs)
{
    return waitFor([&] { return statusText(m_window.data()) == text; }, timeoutMs);
}

bool LabSession::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // With the loop as context, a shot still pending when the loop is destroyed is dropped.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    look.start(1);
    loop.exec();
    // Asked again because the loop may also have ended by the time-out.
    return done();
}

bool LabSession::takeQuitRequest()
{
    // Without the leading colons this would call itself without end.
    return ::takeQuitRequest();
}
