#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QTimer;
class QWidget;

// Stands in for the user in front of modal dialogs: every dialog that comes
// up is recorded ("title|text" for message boxes) and handed to the next
// queued answer; with no answer queued, a message box gets its default or
// Escape. Tests then assert on what the user was shown.
class ModalWatcher : public QObject
{
    Q_OBJECT

public:
    using Answer = std::function<void(QWidget *)>;

    explicit ModalWatcher(QObject *parent = nullptr);
    ~ModalWatcher() override;

    void queue(const Answer &answer);
    // Clicks the message box button with this standard button value.
    void queueButton(int standardButton);

    QStringList shown() const { return seen; }
    void clearShown() { seen.clear(); }
    // Waits until at least count dialogs have been seen.
    bool waitShown(int count, int timeoutMs = 5000);

private:
    void poll();

    QTimer *timer;
    QList<Answer> answers;
    QStringList seen;
    // Guarded: a dialog that is gone leaves its address free, and the next one
    // often comes up at the same place on the stack (a file dialog, then the
    // warning about the file it chose) before this timer runs again.
    QPointer<QWidget> current;
};
