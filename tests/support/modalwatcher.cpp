/*
 * Looks for an active modal widget every 10 ms, records a new one and answers it from a queued
 * call. The timer goes on firing inside the dialog's own event loop, so a test queues its answers
 * before it opens the dialog; an answer is taken when the dialog is noticed, and one queued later
 * goes to the next.
 */
#include "modalwatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

ModalWatcher::ModalWatcher(QObject *parent) : QObject(parent), timer(new QTimer(this))
{
    connect(timer, &QTimer::timeout, this, &ModalWatcher::poll);
    timer->start(10);
}

ModalWatcher::~ModalWatcher() = default;

void ModalWatcher::queue(const Answer &answer)
{
    answers.append(answer);
}

void ModalWatcher::queueButton(int standardButton)
{
    queue([standardButton](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return;
        if (QAbstractButton *button = box->button(QMessageBox::StandardButton(standardButton)))
            button->click();
    });
}

bool ModalWatcher::waitShown(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return seen.size() >= count; }, timeoutMs);
}

void ModalWatcher::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal) {
        // Forgotten between dialogs, so the same widget shown a second time counts as new.
        current = nullptr;
        return;
    }
    if (modal == current)
        return;
    current = modal;
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        seen.append(box->windowTitle() + QLatin1Char('|') + box->text());
    else
        seen.append(modal->windowTitle());
    // Answered from a queued call, not from inside this timer's slot: an
    // answer may itself open another dialog, and the timer must be free to
    // see that one.
    const Answer answer = answers.isEmpty() ? Answer() : answers.takeFirst();
    // The dialog may be closed and deleted before the queued call runs; the pointer is then null
    // and the answer is dropped.
    QPointer<QWidget> guard(modal);
    QMetaObject::invokeMethod(
        this,
        [guard, answer]() {
            if (!guard)
                return;
            // An empty function means that no answer was queued. A dialog that is not a message
            // box then stays open.
            if (answer) {
                answer(guard);
            } else if (auto *box = qobject_cast<QMessageBox *>(guard.data())) {
                if (QAbstractButton *button = box->defaultButton())
                    button->click();
                else
                    box->reject();
            }
        },
        Qt::QueuedConnection);
}
