/*
 * Runs a message box whose default button shows a falling number and is clicked when it reaches
 * zero. The static helpers all end in showBox, which adds the buttons, picks the default one, sets
 * the time-out and runs the box. exec and show first call prepareCountdown, which saves the
 * button's text and starts the timer; d_timeout then counts down, and d_finished stops the timer
 * and restores the text. Default button and time-out must therefore be set before the box is
 * shown. Without a default button, or with a time-out of zero or less, no count starts.
 */
#include "qautoclosemessagebox.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {
// Shared by all boxes of the process; a timer already running keeps the interval it was started
// with.
int g_stepMs = 1000;
} // namespace

QAutoCloseMessageBox::QAutoCloseMessageBox(QWidget *parent) : QMessageBox(parent)
{
    setupTimer();
}

QAutoCloseMessageBox::QAutoCloseMessageBox(Icon icon, const QString &title, const QString &text,
                                           StandardButtons buttons, QWidget *parent,
                                           Qt::WindowFlags flags)
    : QMessageBox(icon, title, text, buttons, parent, flags)
{
    setupTimer();
}

void QAutoCloseMessageBox::setupTimer()
{
    // The box is the timer's parent and deletes it.
    timer = new QTimer(this);
    timer->setSingleShot(false);
    connect(timer, &QTimer::timeout, this, &QAutoCloseMessageBox::d_timeout);
    // A click by the user also ends in finished, so the count stops whether the user or the timer
    // closes the box.
    connect(this, &QDialog::finished, this, &QAutoCloseMessageBox::d_finished);
}

void QAutoCloseMessageBox::setTimeout(int value)
{
    // An equal value neither emits the signal nor resets a running count.
    if (value == m_timeout)
        return;
    m_timeout = value;
    // A running count goes on from the new value: set to 10 with 3 left, the next tick shows 9. No
    // timer is started here.
    remaining = value;
    emit timeoutChanged(value);
}

int QAutoCloseMessageBox::stepMs()
{
    return g_stepMs;
}

void QAutoCloseMessageBox::setStepMs(int ms)
{
    // 0 becomes 1 and 5000 becomes 1000; a zero interval would make the timer fire on every pass
    // of the event loop.
    g_stepMs = std::clamp(ms, 1, 1000);
}

QString QAutoCloseMessageBox::countdownText(const QString &text, int seconds)
{
    // arg() works on the suffix alone, before the two are joined, so a %1 in the button's own text
    // stays untouched. "OK" and 5 give "OK (5)".
    return text + QStringLiteral(" (%1)").arg(seconds);
}

void QAutoCloseMessageBox::prepareCountdown()
{
    QPushButton *button = defaultButton();
    if (!button)
        return;
    // Saved before the number is added, because each tick builds its label from this text;
    // otherwise the label would grow to "OK (3) (2)".
    buttonText = button->text();
    if (m_timeout > 0) {
        remaining = m_timeout;
        button->setText(countdownText(buttonText, remaining));
        timer->start(g_stepMs);
    }
}

int QAutoCloseMessageBox::exec()
{
    // QMessageBox::exec makes the box visible through QWidget's non-virtual show(), not through
    // the show() below, so the count is prepared once.
    prepareCountdown();
    return QMessageBox::exec();
}

void QAutoCloseMessageBox::show()
{
    prepareCountdown();
    QMessageBox::show();
}

void QAutoCloseMessageBox::d_timeout()
{
    // Reached when the time-out is set to zero or less during a count: the timer still ticks, but
    // the button is no longer changed or clicked.
    if (m_timeout <= 0)
        return;
    // With a time-out of 3 the button starts at (3), shows (2) and (1) after one and two steps,
    // and is clicked at the third; (0) is not shown.
    --remaining;
    QPushButton *button = defaultButton();
    // The timer is not stopped when the click is sent; closing the box does that in d_finished.
    if (remaining <= 0) {
        if (button)
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
            // Qt 6's animateClick takes no delay and holds the button 100 ms.
            QTimer::singleShot(1, button, &QAbstractButton::click);
#else
            // The argument is how many milliseconds the button stays pressed before the click
            // takes effect.
            button->animateClick(1);
#endif
        else
            timer->stop();
        return;
    }
    if (button)
        button->setText(countdownText(buttonText, remaining));
}

void QAutoCloseMessageBox::d_finished(int result)
{
    Q_UNUSED(result);
    // Has to be read before stop(), which makes it false. If no count ran, the label was not
    // changed and is left alone.
    const bool counting = timer->isActive();
    timer->stop();
    // Give the button its own text back, so that showing the box again
    // starts from it instead of appending a second count.
    if (counting && defaultButton())
        defaultButton()->setText(buttonText);
}

QString QAutoCloseMessageBox::titleFor(QWidget *parent, const QString &title)
{
    // Without a parent an empty title stays empty.
    if (title.isEmpty() && parent)
        return parent->windowTitle();
    return title;
}

QMessageBox::StandardButton QAutoCloseMessageBox::showBox(QWidget *parent, Icon icon,
                                                          const QString &title, const QString &text,
                                                          StandardButtons buttons,
                                                          StandardButton defaultButton, int timeout)
{
    // Created without buttons, so that the loop below can add them one by one and look at each as
    // a possible default.
    QAutoCloseMessageBox box(icon, title, text, NoButton, parent,
                             Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto *buttonBox = box.findChild<QDialogButtonBox *>();
    // Standard buttons are single bits, so shifting the mask visits them in order of value. For
    // Yes | No with no default named, Yes has the lower bit, comes first and becomes the default.
    for (uint mask = FirstButton; mask <= LastButton; mask <<= 1) {
        const auto standard = static_cast<StandardButton>(mask);
        if (!buttons.testFlag(standard))
            continue;
        QPushButton *button = box.addButton(standard);
        // The button is already added at this point; once a default is chosen, only the choice is
        // skipped for the rest.
        if (box.defaultButton())
            continue;
        bool makeDefault = false;
        if (defaultButton != NoButton) {
            // A named default that is not among the buttons matches nothing, so the box has no
            // default button and does not count.
            makeDefault = standard == defaultButton;
        } else if (buttonBox) {
            // Yes answers a question the way OK answers a notice, so it may
            // carry the count-down too.
            const QDialogButtonBox::ButtonRole role = buttonBox->buttonRole(button);
            makeDefault = role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::YesRole;
        }
        if (makeDefault)
            box.setDefaultButton(button);
    }
    // Must come before exec, which reads the time-out when it prepares the count.
    box.setTimeout(timeout);
    // -1 is reported as Cancel even if the box has no Cancel button. Otherwise the clicked button
    // is turned back into its standard value, whether the user or the timer clicked it.
    if (box.exec() == -1)
        return Cancel;
    return box.standardButton(box.clickedButton());
}

// This shape and the one with the time-out last pass the title on as given, even when it is empty.
QMessageBox::StandardButton QAutoCloseMessageBox::critical(int timeout, QWidget *parent,
                                                           const QString &title,
                                                           const QString &text,
                                                           StandardButtons buttons,
                                                           StandardButton defaultButton)
{
    return showBox(parent, Critical, title, text, buttons, defaultButton, timeout);
}

QMessageBox::StandardButton QAutoCloseMessageBox::information(int timeout, QWidget *parent,
                                                              const QString &title,
                                                              const QString &text,
                                                              StandardButtons buttons,
                                                              StandardButton defaultButton)
{
    return showBox(parent, Information, title, text, buttons, defaultButton, timeout);
}

QMessageBox::StandardButton QAutoCloseMessageBox::question(int timeout, QWidget *parent,
                                                           const QString &title,
                                                           const QString &text,
                                                           StandardButtons buttons,
                                                           StandardButton defaultButton)
{
    return showBox(parent, Question, title, text, buttons, defaultButton, timeout);
}

QMessageBox::StandardButton QAutoCloseMessageBox::warning(int timeout, QWidget *parent,
                                                          const QString &title, const QString &text,
                                                          StandardButtons buttons,
                                                          StandardButton defaultButton)
{
    return showBox(parent, Warning, title, text, buttons, defaultButton, timeout);
}

// The same arguments as above in another order; the behaviour is the same because showBox does the
// work.
QMessageBox::StandardButton
QAutoCloseMessageBox::critical(QWidget *parent, const QString &title, const QString &text,
                               StandardButtons buttons, StandardButton defaultButton, int timeout)
{
    return showBox(parent, Critical, title, text, buttons, defaultButton, timeout);
}

QMessageBox::StandardButton QAutoCloseMessageBox::information(QWidget *parent, const QString &title,
                                                              const QString &text,
                                                              StandardButtons buttons,
                                                              StandardButton defaultButton,
                                                              int timeout)
{
    return showBox(parent, Information, title, text, buttons, defaultButton, timeout);
}

QMessageBox::StandardButton
QAutoCloseMessageBox::question(QWidget *parent, const QString &title, const QString &text,
                               StandardButtons buttons, StandardButton defaultButton, int timeout)
{
    return showBox(parent, Question, title, text, buttons, defaultButton, timeout);
}

QMessageBox::StandardButton QAutoCloseMessageBox::warning(QWidget *parent, const QString &title,
                                                          const QString &text,
                                                          StandardButtons buttons,
                                                          StandardButton defaultButton, int timeout)
{
    return showBox(parent, Warning, title, text, buttons, defaultButton, timeout);
}

// In this shape the title passes through titleFor, so a call with only parent, text and time-out
// still gets a caption from the parent.
QMessageBox::StandardButton QAutoCloseMessageBox::critical(QWidget *parent, const QString &text,
                                                           int timeout, const QString &title,
                                                           StandardButtons buttons,
                                                           StandardButton defaultButton)
{
    return showBox(parent, Critical, titleFor(parent, title), text, buttons, defaultButton,
                   timeout);
}

QMessageBox::StandardButton QAutoCloseMessageBox::information(QWidget *parent, const QString &text,
                                                              int timeout, const QString &title,
                                                              StandardButtons buttons,
                                                              StandardButton defaultButton)
{
    return showBox(parent, Information, titleFor(parent, title), text, buttons, defaultButton,
                   timeout);
}

// Left to its default buttons, a question that runs out answers Yes, since Yes is the first button
// with a fitting role.
QMessageBox::StandardButton QAutoCloseMessageBox::question(QWidget *parent, const QString &text,
                                                           int timeout, const QString &title,
                                                           StandardButtons buttons,
                                                           StandardButton defaultButton)
{
    return showBox(parent, Question, titleFor(parent, title), text, buttons, defaultButton,
                   timeout);
}

QMessageBox::StandardButton QAutoCloseMessageBox::warning(QWidget *parent, const QString &text,
                                                          int timeout, const QString &title,
                                                          StandardButtons buttons,
                                                          StandardButton defaultButton)
{
    return showBox(parent, Warning, titleFor(parent, title), text, buttons, defaultButton, timeout);
}
