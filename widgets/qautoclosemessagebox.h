/*
 * Declares the message box and three sets of static helpers that differ in argument order. The
 * time-out leads in the first set, comes last in the second and follows the text in the third, so
 * the types of the first and third arguments select the overload. A box can also be built
 * directly: give it a default button and a time-out, then call exec or show. The private members
 * hold the state of one count, which starts afresh each time the box is shown that way.
 */
#pragma once

#include <QMessageBox>
#include <QString>

class QTimer;

// A message box whose default button counts down the seconds left and clicks
// itself at zero, for notices that must not hold the program up for long.
class QAutoCloseMessageBox : public QMessageBox
{
    Q_OBJECT
    Q_PROPERTY(int timeout READ timeout WRITE setTimeout NOTIFY timeoutChanged)

public:
    // Neither constructor chooses a default button or a time-out, so a box built directly does not
    // count until both are set.
    explicit QAutoCloseMessageBox(QWidget *parent = nullptr);
    QAutoCloseMessageBox(Icon icon, const QString &title, const QString &text,
                         StandardButtons buttons = NoButton, QWidget *parent = nullptr,
                         Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    int timeout() const { return m_timeout; }
    // Counted in steps of stepMs(), so in seconds by default; zero or less means no count.
    void setTimeout(int value);

    // The length of one step of the count in milliseconds: a second, unless
    // a test wants counts to run out sooner (1 to 1000). Read when a count
    // starts.
    static int stepMs();
    // Applies to the whole process, so a test that shortens the step changes later boxes too.
    static void setStepMs(int ms);

    // Time-out first.
    static StandardButton critical(int timeout, QWidget *parent, const QString &title,
                                   const QString &text, StandardButtons buttons = Ok,
                                   StandardButton defaultButton = NoButton);
    // NoButton as the default lets showBox choose the first button with an accept or yes role.
    static StandardButton information(int timeout, QWidget *parent, const QString &title,
                                      const QString &text, StandardButtons buttons = Ok,
                                      StandardButton defaultButton = NoButton);
    // Code that asks with these defaults must accept Yes as the answer when nobody responds.
    static StandardButton question(int timeout, QWidget *parent, const QString &title,
                                   const QString &text,
                                   StandardButtons buttons = StandardButtons(Yes | No),
                                   StandardButton defaultButton = NoButton);
    static StandardButton warning(int timeout, QWidget *parent, const QString &title,
                                  const QString &text, StandardButtons buttons = Ok,
                                  StandardButton defaultButton = NoButton);

    // Shaped like QMessageBox's helpers with the time-out appended. No
    // defaults here: they would let a call meant for another shape match.
    static StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                   StandardButtons buttons, StandardButton defaultButton,
                                   int timeout);
    static StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                      StandardButtons buttons, StandardButton defaultButton,
                                      int timeout);
    static StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                   StandardButtons buttons, StandardButton defaultButton,
                                   int timeout);
    // defaultButton has to be one of buttons, or NoButton, for the count to run.
    static StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                  StandardButtons buttons, StandardButton defaultButton,
                                  int timeout);

    // Text and time-out first; an empty title takes the parent's window title.
    static StandardButton critical(QWidget *parent, const QString &text, int timeout,
                                   const QString &title = QString(), StandardButtons buttons = Ok,
                                   StandardButton defaultButton = NoButton);
    static StandardButton information(QWidget *parent, const QString &text, int timeout,
                                      const QString &title = QString(),
                                      StandardButtons buttons = Ok,
                                      StandardButton defaultButton = NoButton);
    static StandardButton question(QWidget *parent, const QString &text, int timeout,
                                   const QString &title = QString(),
                                   StandardButtons buttons = StandardButtons(Yes | No),
                                   StandardButton defaultButton = NoButton);
    // To name the buttons a title must be passed as well; QString() still takes the parent's
    // title.
    static StandardButton warning(QWidget *parent, const QString &text, int timeout,
                                  const QString &title = QString(), StandardButtons buttons = Ok,
                                  StandardButton defaultButton = NoButton);

signals:
    // Emitted when the configured time-out changes, not at each tick of the count.
    void timeoutChanged(int value);

public slots:
    // Starts the count, then blocks until the box is closed.
    int exec() override;
    // Hides QWidget::show, which is not virtual: called through a QWidget pointer, the box appears
    // without starting a count.
    virtual void show();

protected slots:
    // Connected by member pointer, and virtual, so an override in a subclass receives the ticks.
    virtual void d_timeout();
    virtual void d_finished(int result);

private:
    // Each constructor has to call this, because the count uses the timer without a null check.
    void setupTimer();
    void prepareCountdown();
    static QString countdownText(const QString &text, int seconds);
    // The box lives on the stack for the length of the call, so the helpers return only after it
    // has closed.
    static StandardButton showBox(QWidget *parent, Icon icon, const QString &title,
                                  const QString &text, StandardButtons buttons,
                                  StandardButton defaultButton, int timeout);
    static QString titleFor(QWidget *parent, const QString &title);

    // The configured length, which stays unchanged while remaining falls, so the box can be shown
    // again with a full count.
    int m_timeout = 0;
    int remaining = 0;
    // The default button's label without the number, valid from prepareCountdown on.
    QString buttonText;
    QTimer *timer = nullptr;
};
