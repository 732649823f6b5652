#include "zarada_runner.h"

#include "zarada_uart_worker.h"
#include "zarada_usb_worker.h"
#include "zarada_worker.h"

#include <QEvent>
#include <QMetaObject>

zarada_runner::zarada_runner(Mode mode, QObject *parent) : QObject(parent), m_mode(mode)
{
    registerDFUStatusMetaType();
    if (mode == UART)
        m_worker = new zarada_uart_worker;
    else
        m_worker = new zarada_usb_worker;
    m_worker->moveToThread(&m_thread);
    // Connected ahead of the relays, so each runs on the worker's thread
    // after the signal's arguments exist and before they are queued.
    const auto handOff = [this] { m_fromWorker.release(); };
    connect(m_worker, &zarada_worker::finished, m_worker, handOff, Qt::DirectConnection);
    connect(m_worker, &zarada_worker::info, m_worker, handOff, Qt::DirectConnection);
    connect(m_worker, &zarada_worker::error, m_worker, handOff, Qt::DirectConnection);
    connect(m_worker, &zarada_worker::progress, m_worker, handOff, Qt::DirectConnection);
    connect(m_worker, &zarada_worker::finished, this, &zarada_runner::done, Qt::QueuedConnection);
    connect(m_worker, &zarada_worker::info, this, &zarada_runner::info, Qt::QueuedConnection);
    connect(m_worker, &zarada_worker::error, this, &zarada_runner::error, Qt::QueuedConnection);
    connect(m_worker, &zarada_worker::progress, this, &zarada_runner::progress,
            Qt::QueuedConnection);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(&m_thread, &QThread::finished, this, &zarada_runner::threadFinished);
    m_thread.start(QThread::InheritPriority);
}

void zarada_runner::setWaitLimits(const zarada_worker::WaitLimits &limits)
{
    if (m_worker && !m_busy)
        m_worker->setWaitLimits(limits);
}

void zarada_runner::setPauses(const zarada_worker::Pauses &pauses)
{
    if (m_worker && !m_busy)
        m_worker->setPauses(pauses);
}

zarada_runner::~zarada_runner()
{
    if (m_thread.isRunning()) {
        // Last resort: the window aborts first. A worker stuck in a device
        // call cannot be interrupted safely; quit its loop and wait for it
        // rather than kill a thread that may hold the device.
        m_worker->abort();
        m_thread.quit();
        m_thread.wait();
    }
    m_worker = nullptr;
}

bool zarada_runner::event(QEvent *event)
{
    if (event->type() == QEvent::MetaCall)
        m_fromWorker.acquire();
    return QObject::event(event);
}

bool zarada_runner::queue(const char *slot, QGenericArgument argument)
{
    m_worker->inbound().release();
    if (!QMetaObject::invokeMethod(m_worker, slot, Qt::QueuedConnection, argument))
        return false;
    m_busy = true;
    return true;
}

void zarada_runner::exec(int command, const QVariantMap &params)
{
    if (m_busy) {
        emit error(zarada_worker::ERR_COMM, tr("Busy"));
        return;
    }
    const bool dispatched = command == zarada_worker::Setup || command == zarada_worker::Status ||
                            command == zarada_worker::Info || command == zarada_worker::CheckFW ||
                            command == zarada_worker::Flash ||
                            command == zarada_worker::EraseEEPROM ||
                            command == zarada_worker::Reboot;
    // After abort() the worker is gone with its thread: nothing reaches it.
    if (!dispatched || !m_worker)
        return;

    switch (command) {
    case zarada_worker::Setup:
        if (m_connected) {
            emit error(zarada_worker::ERR_COMM, tr("Already connected to a device"));
            emit result(zarada_worker::Setup, false);
            return;
        }
        queue("setup", Q_ARG(QVariantMap, params));
        break;
    case zarada_worker::Status:
        queue("getstatus");
        break;
    case zarada_worker::Info:
        queue("getinfo");
        break;
    case zarada_worker::EraseEEPROM:
        queue("eeprom_erase");
        break;
    case zarada_worker::CheckFW:
    case zarada_worker::Flash: {
        const auto file = params.constFind(QStringLiteral("file"));
        if (file == params.constEnd()) {
            emit result(command, false);
            return;
        }
        queue(command == zarada_worker::CheckFW ? "checkfw" : "flash",
              Q_ARG(QString, file->toString()));
        break;
    }
    case zarada_worker::Reboot: {
        const auto mode = params.constFind(QStringLiteral("mode"));
        if (mode == params.constEnd()) {
            emit result(zarada_worker::Reboot, false);
            return;
        }
        queue("reboot", Q_ARG(int, mode->toInt()));
        break;
    }
    }
}

void zarada_runner::exec(int command)
{
    exec(command, QVariantMap());
}

void zarada_runner::abort()
{
    if (m_busy && m_worker) {
        // Directly, not queued: the worker is inside a command and polls the
        // flag between its steps. Quitting the thread's loop also ends the
        // command's nested waits at once, so the flag is seen without delay.
        m_worker->abort();
        m_thread.quit();
        m_thread.wait(1000);
    }
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait(100);
    }
    if (!m_thread.isRunning()) {
        // The worker went with its thread; nothing is in flight any more.
        m_worker = nullptr;
        m_busy = false;
    }
}

void zarada_runner::requestStop()
{
    // Directly, as abort() does: the worker's thread is inside the command.
    if (m_busy && m_worker)
        m_worker->abort();
}

void zarada_runner::done(int cmd, bool status)
{
    m_busy = false;
    if (cmd == zarada_worker::Setup)
        m_connected = status;
    emit result(cmd, status);
}

void zarada_runner::threadFinished() {}
