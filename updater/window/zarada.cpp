/*
 * Runs a firmware update from a window: search for a bootloader, check a package, ask the user,
 * flash, then launch or leave. UpdateEngine does the work, and its signals bring each next step
 * back here, from deviceConnected and deviceReady through offerPackage to flashEnded and
 * updateFinished. The flags searching, attemptOpen, flashing, rebooting and leaving tell the slots
 * and the close handler which step they meet. Errors during a search or an attempt are collected
 * and told at its end. Message boxes run nested event loops, so openBoxes and endPending hold back
 * the window's end until the last one has closed.
 */
#include "zarada.h"
#include "ui_zarada.h"

#include "appearance.h"
#include "deviceids.h"
#include "dfustatus.h"
#include "firmwarepackagecodec.h"
#include "hidnodeaccess.h"
#include "homepath.h"
#include "packagetext.h"
#include "qautoclosemessagebox.h"
#include "qmaterialicon.h"
#include "serialportprobe.h"
#include "updateengine.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleOption>
#include <QTextCursor>
#include <QTextDocument>

namespace {
constexpr int kNoticeSeconds = 5;

// These are only shown to the user, by searchFailed and deniedAccessText; the window neither
// installs the rules nor runs the command.
const char kRulesResource[] = ":/unix/99-tessel-hid.rules";
const char kRulesTarget[] = "/etc/udev/rules.d/70-tessel-hid.rules";
const char kReloadRules[] = "sudo udevadm control --reload-rules && sudo udevadm trigger";

// 0 is a window of its own, whose end ends the application; 1 is a dialog, which closes; 2 is a
// widget inside a parent, which is left alone. The dialog test must come first, because Qt::Dialog
// contains the Qt::Window bit and would otherwise give 0.
int behaviourFor(Qt::WindowFlags flags)
{
    if ((flags & Qt::WindowType_Mask) == Qt::Dialog)
        return 1;
    return flags.testFlag(Qt::Window) ? 0 : 2;
}

// Always eight digits, so two boards can be compared by eye: 0x1f is shown as "0x0000001f".
QString boardName(quint32 board)
{
    return QStringLiteral("0x%1").arg(board, 8, 16, QLatin1Char('0'));
}

// Escaping comes first; done after the replacement, it would turn the line break tags into visible
// text.
QString escaped(const QString &plainText)
{
    return plainText.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}
} // namespace

ZARAda::ZARAda(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), closeBehaviour(behaviourFor(flags)), ui(new Ui::ZARAda)
{
    // The handlers named after a tool and its clicked signal have no connect of their own below:
    // setupUi links them by name, so renaming a tool or its handler cuts the link without a
    // compile error.
    ui->setupUi(this);
    // A dialog deletes itself when it closes, so it must be created with new, and its creator must
    // not use the pointer after that.
    if (closeBehaviour == 1) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowModality(Qt::WindowModal);
    }
    setWindowIcon(QIcon(QStringLiteral(":/dfu/images/dfu_icon.ico")));
    QMaterialIcon::assignIcon(QStringLiteral("autorenew"), ui->restartTool, QColor(), QString());
    QMaterialIcon::assignIcon(QStringLiteral("system_update_alt"), ui->sdfuTool, QColor(),
                              QString());
    QMaterialIcon::assignIcon(QStringLiteral("sd_storage"), ui->eStorTool, QColor(), QString());
    QMaterialIcon::assignIcon(QStringLiteral("memory"), ui->eepromTool, QColor(), QString());
    QMaterialIcon::assignIcon(QStringLiteral("launch"), ui->launchTool, QColor(), QString());
    QMaterialIcon::assignIcon(QStringLiteral("history"), ui->historyTool, QColor(), QString());
    setStyleSheet(isDarkTheme() ? QStringLiteral("ZARAda{background:black;}")
                                : QStringLiteral("ZARAda{background:white;}"));

    // What needs a device starts hidden or disabled: deviceConnected enables the pages and tools,
    // and showDescription shows the EEPROM tool.
    ui->progressBar->hide();
    ui->sdfuTool->hide();
    ui->eStorTool->hide();
    ui->eepromTool->hide();
    ui->stackedWidget->setCurrentIndex(0);
    ui->controlWidget->setEnabled(false);
    ui->stackedWidget->setEnabled(false);

    QMaterialIcon::assignIcon(QStringLiteral("folder_open"), ui->openTool, QColor(), QString());
    // A screen reader reads a tool by its name, not by its "..." text.
    for (QToolButton *tool : ui->controlWidget->findChildren<QToolButton *>())
        tool->setAccessibleName(tool->toolTip());
    ui->anotherFileButton->hide();
    connect(ui->anotherFileButton, &QPushButton::clicked, this, &ZARAda::on_openTool_clicked);
    // Drags over a text edit arrive at its viewport, so the filter sits there and not on the log
    // itself.
    ui->dfuLog->viewport()->setAcceptDrops(true);
    ui->dfuLog->viewport()->installEventFilter(this);
    auto *open = new QShortcut(QKeySequence::Open, this);
    // The shortcut belongs to the window and keeps working while the tools are disabled, so it has
    // to ask for itself whether a file may be chosen now.
    connect(open, &QShortcut::activated, this, [this] {
        if (ui->controlWidget->isEnabled())
            on_openTool_clicked();
    });
}

// The signals are cut first, so nothing the engine sends while shutting down reaches a slot of a
// half-destroyed window. The engine goes before ui, whose widgets those slots use.
ZARAda::~ZARAda()
{
    if (engine) {
        disconnect(engine, nullptr, this, nullptr);
        engine->shutdown();
        delete engine;
    }
    delete ui;
}

// Only keeps the name: deviceReady takes it up once and clears it, so it has to be set before the
// device is ready.
void ZARAda::setFile(const QString &file)
{
    m_file = expandHomePath(file);
}

QToolButton *ZARAda::sdfuTool() const
{
    return ui->sdfuTool;
}

// Builds a new engine for each search and deletes the old one at once, so this must not be called
// from a slot the old engine is still signalling. Returns false for an unknown transport or a
// serial line without a port; by then the old engine is already gone.
bool ZARAda::startSearch()
{
    if (engine) {
        disconnect(engine, nullptr, this, nullptr);
        delete engine;
        engine = nullptr;
    }
    UpdateTarget target;
    const QString kind = m_transport.toLower();
    if (kind == QLatin1String("usb")) {
        target.mode = zarada_runner::USB;
        target.products = products;
    } else if (kind == QLatin1String("rs485")) {
        if (m_medium.isEmpty())
            return false;
        // The default is written back to the member because searchFailureText names the speed that
        // was tried.
        if (m_baudrate == 0)
            m_baudrate = 115200;
        target.mode = zarada_runner::UART;
        target.port = m_medium;
        target.baud = m_baudrate;
        target.address = m_address;
    } else {
        return false;
    }
    target.firmwareBefore = firmwareBefore;
    // deviceSeen is not reset with the others: a device found by an earlier search may still wait
    // in its bootloader, and mayLeaveUnconnected must go on asking about it.
    deviceAnswered = false;
    searching = true;
    searchError.clear();
    searchNotes.clear();

    engine = new UpdateEngine(target, timing, this);
    engine->setHistory(&history);
    connect(engine, &UpdateEngine::historyUnwritable, this, &ZARAda::appendLog);
    // Cancel is looked at here and again after a failed attempt in searchStep; the dialog's own
    // cancel signal is not connected.
    connect(engine, &UpdateEngine::searchAttempt, this, [this] {
        if (searchDialog && searchDialog->wasCanceled())
            engine->cancelSearch();
    });
    connect(engine, &UpdateEngine::searchAttemptFailed, this, &ZARAda::searchStep);
    connect(engine, &UpdateEngine::searchFailed, this, &ZARAda::searchFailed);
    // Found is not yet connected. deviceSeen is set already here, so that leaving is asked about
    // even when the connection then fails.
    connect(engine, &UpdateEngine::deviceFound, this, [this](const QString &name) {
        deviceSeen = true;
        ui->infoLabel->setText(name);
        closeSearchDialog();
    });
    connect(engine, &UpdateEngine::connected, this, &ZARAda::deviceConnected);
    connect(engine, &UpdateEngine::descriptionRead, this, &ZARAda::showDescription);
    connect(engine, &UpdateEngine::ready, this, &ZARAda::deviceReady);
    connect(engine, &UpdateEngine::packageOpened, this, &ZARAda::packageOpened);
    // Notices from the search are also kept in searchNotes, because checkFirmware clears the log
    // and writes them again on top.
    connect(engine, &UpdateEngine::notice, this, [this](const QString &text) {
        if (searching)
            searchNotes << text;
        appendLog(text);
    });
    connect(engine, &UpdateEngine::error, this, &ZARAda::showError);
    connect(engine, &UpdateEngine::progress, this, &ZARAda::showProgress);
    connect(engine, &UpdateEngine::packageAccepted, this, &ZARAda::offerPackage);
    connect(engine, &UpdateEngine::packageRefused, this, &ZARAda::resetToDropPage);
    connect(engine, &UpdateEngine::flashEnded, this, &ZARAda::flashEnded);
    connect(engine, &UpdateEngine::updateFinished, this, &ZARAda::updateFinished);
    // The worker's own notice says that the storage was erased: once is enough.
    connect(engine, &UpdateEngine::configStorageErased, this, &ZARAda::operationEnded);
    connect(engine, &UpdateEngine::rebootRequested, this, &ZARAda::rebootRequested);
    // With rebooting cleared, mayLeave asks its questions again instead of letting a close
    // through.
    connect(engine, &UpdateEngine::rebootFailed, this, [this] {
        rebooting = false;
        // Leaving was agreed: the device did not restart, and says so.
        if (!leaving)
            return;
        showBox(messageParent(), QMessageBox::Warning, tr("Firmware Update"),
                tr("The device did not take the request to start its firmware.") +
                    QStringLiteral("\n\n") + comeBackText(),
                QMessageBox::Ok, QMessageBox::Ok);
        nextMode = RM_Exit;
        emit finished();
        scheduleEnd();
    });
    // The request has been carried out and the device has had its time. endNow runs directly here:
    // if the box of another step is still open, it only notes that the end is due.
    connect(engine, &UpdateEngine::rebootSettled, this, [this](RebootKind kind) {
        if (kind == RebootKind::LaunchFirmware && launchEndsRun) {
            appendLog(tr("The firmware has been started"));
            showBox(messageParent(), QMessageBox::Information, tr("Firmware Update"),
                    tr("The firmware has been started"), QMessageBox::Ok, QMessageBox::Ok);
        }
        if (closeBehaviour != 0)
            emit finished();
        endNow();
    });

    if (searchDialog) {
        searchDialog->close();
        delete searchDialog;
    }
    searchDialog =
        new QProgressDialog(tr("Search DFU Devices"), tr("Cancel"), 0, timing.searchAttempts, this);
    searchDialog->setWindowTitle(windowTitle());
    searchDialog->setWindowModality(Qt::WindowModal);
    // Up as soon as the window is (see showEvent): a search that fails takes
    // five seconds. Shown before the window, it would open wherever the
    // window manager puts a window without a parent on screen.
    searchDialog->setMinimumDuration(0);
    // A repeated search finds the window already on screen, and no showEvent would come to open
    // the dialog.
    if (isVisible())
        searchDialog->setValue(0);
    engine->search();
    return true;
}

// After each failed attempt: the dialog shows the failures of the window's
// lifetime, and its Cancel ends the search.
void ZARAda::searchStep()
{
    ++searchAttempts;
    if (!searchDialog)
        return;
    // The count is held at the dialog's maximum. setValue on a modal dialog also processes events,
    // so a click on Cancel can take effect here and is seen by the check that follows.
    searchDialog->setValue(qMin(searchAttempts, timing.searchAttempts));
    if (searchDialog->wasCanceled())
        engine->cancelSearch();
}

// cancel() serves only to hide the dialog: the pointer is cleared, so nobody reads this as the
// user's wish to stop. deleteLater is needed because this can run while the dialog's own setValue
// is processing events.
void ZARAda::closeSearchDialog()
{
    if (!searchDialog)
        return;
    searchDialog->cancel();
    searchDialog->deleteLater();
    searchDialog = nullptr;
}

// From here on errors are no longer kept for the end of the search, and mayLeave treats the device
// as one that can be launched.
void ZARAda::deviceConnected()
{
    deviceAnswered = true;
    searching = false;
    if (searchDialog) {
        searchDialog->setValue(timing.searchAttempts);
        closeSearchDialog();
    }
    ui->controlWidget->setEnabled(true);
    ui->stackedWidget->setEnabled(true);
}

void ZARAda::deviceReady()
{
    if (!m_file.isEmpty()) {
        // The lambda needs a copy, since m_file is cleared below before the queued call runs.
        // Queuing lets the engine's signal return before checkFirmware calls back into the engine.
        const QString file = m_file;
        QMetaObject::invokeMethod(
            this, [this, file] { on_dfuDropArea_changed(file); }, Qt::QueuedConnection);
    }
    m_file.clear();
    firmwareInfo.clear();
}

// The last question before anything is erased. On a bus, only the part of the engine's device name
// before the first colon is shown as the address: "5:abc" gives 5.
void ZARAda::offerPackage()
{
    const QString offered = firmwareInfo.isEmpty() ? tr("<no info>") : firmwareInfo;
    // What is about to be written where, so the user can tell it is the
    // right file for this device before anything is erased.
    QString facts = tr("File: %1").arg(QFileInfo(engine->packageFile()).fileName()) +
                    QLatin1Char('\n') + tr("Board: %1").arg(boardName(engine->packageBoard())) +
                    QLatin1Char('\n') +
                    tr("Image: %1 bytes of %2 bytes of space")
                        .arg(locale().toString(engine->packageImageSize()),
                             locale().toString(engine->status().space));
    // On a bus, which device: a scan takes the first that answers.
    if (engine->target().mode == zarada_runner::UART)
        facts += QLatin1Char('\n') +
                 tr("Device: address %1 on %2")
                     .arg(engine->deviceName().section(QLatin1Char(':'), 0, 0), m_medium);
    // What it replaces, where the configurator saw it before the update.
    if (!firmwareBefore.isEmpty())
        facts += QLatin1Char('\n') + tr("Current firmware: %1").arg(firmwareBefore);
    // No is the default button, so a stray Return does not start erasing.
    const auto answer =
        showBox(messageParent(), QMessageBox::Question, tr("Firmware Update"),
                tr("Update firmware to %1?").arg(offered) + QStringLiteral("\n\n") + facts,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        startFlash();
        return;
    }
    engine->decline();
    resetToDropPage();
}

// Clears flashing, so a close request goes to mayLeave again, and keeps the state that decides
// what mayLeave asks. Only success is logged here; a failure is told by updateFinished.
void ZARAda::flashEnded(const UpdateOutcome &outcome)
{
    flashing = false;
    deviceState = outcome.state;
    if (outcome.ok())
        appendLogHtml(escaped(tr("Firmware has been written")) + QStringLiteral("<br>") +
                      escaped(tr("Press 'Launch' to reboot the device with the new firmware.")));
    ui->progressBar->hide();
    flashFinished(outcome.ok());
}

// Every attempt ends here once: a refusal or a failure is told in one box,
// and the log above it stays until the user starts again.
void ZARAda::updateFinished(const UpdateOutcome &outcome)
{
    // An outcome without an open attempt, such as a search that found nothing, is told elsewhere.
    // The flag is cleared before a box opens, because an error that arrives in the box's event
    // loop belongs to no attempt and has to be shown by showError itself.
    const bool wasOpen = attemptOpen;
    attemptOpen = false;
    if (!wasOpen)
        return;
    // A refusal goes back to the drop page, a failure keeps the log in view. Done was already
    // logged by flashEnded, and a cancelled attempt was the user's own choice.
    switch (outcome.kind) {
    case UpdateOutcome::Kind::Refused:
        ui->progressBar->hide();
        showBox(messageParent(), QMessageBox::Warning, tr("Firmware Update"), refusalText(outcome),
                QMessageBox::Ok, QMessageBox::Ok);
        resetToDropPage();
        break;
    case UpdateOutcome::Kind::Failed:
        showBox(messageParent(), QMessageBox::Warning, tr("Firmware Update"), failureText(outcome),
                QMessageBox::Ok, QMessageBox::Ok);
        break;
    case UpdateOutcome::Kind::Done:
    case UpdateOutcome::Kind::NotFound:
    case UpdateOutcome::Kind::Cancelled:
        break;
    }
}

// Builds the account from the first source that has something: the engine's sentence for a
// failure, the errors showError collected, the outcome's messages, and last "Unknown error". Each
// bootloader error it recognises adds a line of explanation.
QString ZARAda::whatHappened(const UpdateOutcome &outcome) const
{
    // A failure is told in the engine's one sentence (the step and what
    // happened there); a refusal in the worker's reports as they came.
    QStringList lines = outcome.kind == UpdateOutcome::Kind::Failed && !outcome.what.isEmpty()
                            ? QStringList{outcome.what}
                            : attemptErrors;
    if (lines.isEmpty())
        lines << (outcome.messages.isEmpty() ? tr("Unknown error") : outcome.message());
    // The bootloader's own words are terse: a line on what each one means.
    struct Code
    {
        int code;
        const char *meaning;
    };
    // QT_TR_NOOP only marks the texts for translation; tr() looks them up when they are shown,
    // because a static table is filled once and would keep the first language.
    static const Code codes[] = {
        {1, QT_TR_NOOP("the bootloader could not program or erase its flash memory.")},
        {3, QT_TR_NOOP("the image does not fit the device's flash memory.")},
        {4, QT_TR_NOOP("a block did not start where the flash memory needs it to.")},
        {5, QT_TR_NOOP("a block went to flash memory that was not erased first, so the erase "
                       "before it did not complete.")},
        {6, QT_TR_NOOP("the device's flash memory is locked against writing.")},
        {7, QT_TR_NOOP("a block arrived damaged on the way to the device.")},
        {8, QT_TR_NOOP("the device received blocks faster than it could write them.")},
    };
    // Joined before the loop, so the explanations added there are not searched themselves. A code
    // is recognised by its statusText name inside the message, so the reports must use that same
    // wording; a code without an entry gets no line.
    const QString said = lines.join(QLatin1Char('\n'));
    for (const Code &code : codes) {
        const QString name = statusText(code.code);
        if (said.contains(name))
            lines << QStringLiteral("\"%1\": ").arg(name) + tr(code.meaning);
    }
    return lines.join(QLatin1Char('\n'));
}

// Says in the window's words what UpdateOutcome::stateText says for the same states; the two must
// agree on what is left on the device.
QString ZARAda::deviceStateText(UpdateOutcome::DeviceState state) const
{
    switch (state) {
    case UpdateOutcome::DeviceState::Untouched:
        return tr("Nothing was erased: the device's firmware is unchanged.");
    case UpdateOutcome::DeviceState::Erased:
        return tr("The device's firmware is erased. The device stays safe in its bootloader and "
                  "can be flashed again.");
    case UpdateOutcome::DeviceState::PartlyWritten:
        return tr("The device's firmware is incomplete. The device stays safe in its bootloader, "
                  "which never starts an incomplete firmware, and can be flashed again.");
    case UpdateOutcome::DeviceState::Written:
        return tr("The new firmware is written completely.");
    }
    return QString();
}

QString ZARAda::failureText(const UpdateOutcome &outcome) const
{
    return whatHappened(outcome) + QStringLiteral("\n\n") + deviceStateText(outcome.state) +
           QStringLiteral("\n\n") +
           tr("To flash again, choose the firmware file again (Ctrl+O, or a double-click on the "
              "drop area) and confirm.");
}

// Called only for an outcome the engine has just sent, so the engine exists here.
QString ZARAda::refusalText(const UpdateOutcome &outcome) const
{
    const QString file = QFileInfo(engine->packageFile()).fileName();
    const quint32 deviceBoard = engine->status().boardId;
    const quint32 packageBoard = engine->packageBoard();
    const qint64 size = engine->packageImageSize();
    const quint32 space = engine->status().space;
    QString reason;
    // The comparisons give the user both values, so they go before the worker's words: first the
    // board, then the size. Both need a status read from the device. A package board of 0 gives
    // nothing to compare and passes on to the size.
    if (engine->hasStatus() && packageBoard != 0 && packageBoard != deviceBoard)
        reason = tr("The package %1 is made for board %2; this device is board %3.")
                     .arg(file, boardName(packageBoard), boardName(deviceBoard));
    else if (engine->hasStatus() && size > 0 && FirmwarePackageCodec::excessOver(size, space) > 0)
        reason = tr("The firmware image of %1 is %2 bytes; this device has room for %3 bytes.")
                     .arg(file, locale().toString(size), locale().toString(space));
    else
        reason = whatHappened(outcome); // the worker's words, as its error reported them
    return reason + QStringLiteral("\n\n") + deviceStateText(UpdateOutcome::DeviceState::Untouched);
}

QString ZARAda::comeBackText() const
{
    return tr("To come back to it, start the updater with \"%1 --dfu\", or flash from the command "
              "line with \"vorlan2-cli flash\".")
        .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// Decides whether the window may close, and asks where the device would be left in its bootloader.
// True lets the close go on. A restart already requested, or no engine at all, passes without a
// question; a device that is not connected gets the question of mayLeaveUnconnected.
bool ZARAda::mayLeave()
{
    if (rebooting || !engine)
        return true;
    if (!engine->isConnected() || !deviceAnswered)
        return mayLeaveUnconnected(QString());
    // With the firmware erased or incomplete there is nothing to launch, so this box only asks for
    // confirmation, with No as the default.
    if (deviceState == UpdateOutcome::DeviceState::Erased ||
        deviceState == UpdateOutcome::DeviceState::PartlyWritten) {
        const QString text = deviceStateText(deviceState) + QStringLiteral("\n\n") +
                             comeBackText() + QStringLiteral("\n\n") + tr("Close the updater now?");
        return showBox(messageParent(), QMessageBox::Warning, tr("Firmware Update"), text,
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    }
    const LeaveChoice choice =
        askLeaving(tr("The device is still in its bootloader: it does not work as a fan until "
                      "its firmware is started.") +
                       QStringLiteral("\n\n") + tr("Start the firmware now?"),
                   tr("Launch"), tr("Stay"));
    if (choice == LeaveChoice::Leave)
        return true;
    // The close is refused for now, because the window has to live until the device has taken the
    // request. rebootSettled then calls endNow, and a close that follows passes mayLeave because
    // rebooting is still set. If the request fails, leaving makes rebootFailed tell the user and
    // end the run.
    if (choice == LeaveChoice::First) {
        // The restart ends the run, as the Launch tool does.
        leaving = true;
        reboot(RebootKind::LaunchFirmware);
    }
    return false;
}

// An empty stay text gives a box with two buttons. The answer is read from the clicked button, and
// anything that is neither of the first two counts as Stay, so a dismissed box never means
// leaving.
ZARAda::LeaveChoice ZARAda::askLeaving(const QString &text, const QString &first,
                                       const QString &stay)
{
    QMessageBox box(QMessageBox::Question, tr("Firmware Update"), text, QMessageBox::NoButton,
                    messageParent());
    box.setTextFormat(Qt::PlainText);
    QPushButton *firstButton = box.addButton(first, QMessageBox::AcceptRole);
    QPushButton *leave = box.addButton(tr("Leave in bootloader"), QMessageBox::DestructiveRole);
    // Without a Stay button, Escape has to land on one of the two others; it takes the first,
    // which keeps the device from being left by accident.
    if (stay.isEmpty())
        box.setEscapeButton(firstButton);
    else
        box.addButton(stay, QMessageBox::RejectRole);
    box.setDefaultButton(firstButton);
    ++openBoxes;
    box.exec();
    boxClosed();
    if (box.clickedButton() == leave)
        return LeaveChoice::Leave;
    return box.clickedButton() == firstButton ? LeaveChoice::First : LeaveChoice::Stay;
}

// Asks nothing when no device was found or sent to its bootloader, as nothing can be waiting
// there. Returns true to leave. "Search again" returns false and queues a new search, unless one
// is still running, which then simply goes on.
bool ZARAda::mayLeaveUnconnected(const QString &reason)
{
    if (!deviceSeen && !sentToBootloader)
        return true;
    QString text = reason.isEmpty() ? QString() : reason + QStringLiteral("\n\n");
    text += deviceSeen ? tr("The device was found in its bootloader, but the updater is not "
                            "connected to it now.")
                       : tr("The fan was sent to its bootloader and has not been found there.");
    text += QLatin1Char(' ') +
            tr("While it is in its bootloader it does not work as a fan; the updater can start "
               "its firmware once it finds it.") +
            QStringLiteral("\n\n") + comeBackText() + QStringLiteral("\n\n") +
            tr("Search for it again?");
    if (askLeaving(text, tr("Search again"), QString()) == LeaveChoice::Leave)
        return true;
    // Out of the engine's own signal: the search starts over with a new one.
    if (!searching)
        QMetaObject::invokeMethod(this, &ZARAda::restartSearch, Qt::QueuedConnection);
    return false;
}

// Notes in nextMode what should follow once this window has finished: the updater again after a
// bootloader restart; after a launch, the end of the run or the configurator. The tools are
// disabled so that no second request follows the first.
void ZARAda::rebootRequested(RebootKind kind)
{
    nextMode = kind == RebootKind::RestartBootloader ? RM_Updater
               : launchEndsRun                       ? RM_Exit
                                                     : RM_Config;
    ui->controlWidget->setEnabled(false);
}

void ZARAda::searchFailed()
{
    // Cleared before any question: mayLeaveUnconnected queues a new search only when none is
    // marked as running.
    searching = false;
    // Read while the dialog still exists; afterwards a cancelled search could not be told from one
    // that ran out of attempts.
    const bool cancelled = searchDialog && searchDialog->wasCanceled();
    if (searchDialog) {
        searchDialog->deleteLater();
        searchDialog = nullptr;
    }
    // A bootloader that is plugged in but refused to this user is not "no
    // device": say what to do about it.
    const QStringList denied =
        engine && engine->target().mode == zarada_runner::USB
            ? HIDNodeAccess::deniedNodes(QString::fromLatin1(DeviceIds::kManufacturer), products)
            : QStringList();
    if (!denied.isEmpty()) {
        // The rules go into the box's details as text, where they can be copied into the file that
        // the message names.
        QFile rules(QString::fromLatin1(kRulesResource));
        rules.open(QIODevice::ReadOnly);
        showBox(messageParent(), QMessageBox::Warning, tr("Firmware Update"),
                deniedAccessText(denied), QMessageBox::Ok, QMessageBox::Ok,
                QString::fromUtf8(rules.readAll()));
    } else if (deviceSeen || sentToBootloader) {
        // The device may be waiting in its bootloader: leaving is asked, as
        // every other way out is.
        QString reason = cancelled ? tr("The search was cancelled.") : searchFailureText();
        if (!cancelled && !searchError.isEmpty())
            reason += QLatin1Char('\n') + searchError;
        // False means that a new search is on its way, so the window must neither report that it
        // finished nor close.
        if (!mayLeaveUnconnected(reason))
            return;
    } else {
        showBox(messageParent(), QMessageBox::Warning, tr("Firmware Update"), searchFailureText(),
                QMessageBox::Ok, QMessageBox::Ok);
    }
    nextMode = RM_Exit;
    emit finished();
    // Queued, because this still runs inside a signal of the engine, which a closing dialog would
    // take down with it.
    scheduleEnd();
}

// On a serial line the port is probed now to tell three cases apart: it does not exist, it cannot
// be opened, or it opens and no device answered. For USB there is only the one sentence.
QString ZARAda::searchFailureText() const
{
    if (!engine || engine->target().mode != zarada_runner::UART)
        return tr("No DFU capable USB device available");
    const SerialPortProbe::Result port = SerialPortProbe::probe(m_medium);
    switch (port.verdict) {
    case SerialPortProbe::Verdict::Missing:
        return tr("There is no serial port %1. Ports present: %2.")
            .arg(m_medium,
                 port.present.isEmpty() ? tr("none") : port.present.join(QStringLiteral(", ")));
    case SerialPortProbe::Verdict::WillNotOpen:
        return tr("The serial port %1 cannot be opened: %2").arg(m_medium, port.reason);
    case SerialPortProbe::Verdict::Opens:
        break;
    }
    // A fixed address may simply be the wrong one, so the advice is to scan. With a negative
    // address the bus has been scanned already, which leaves the wiring, the speed and the
    // bootloader.
    if (m_address >= 0)
        return tr("No device answered at address %1 on %2 (%3 baud).")
                   .arg(m_address)
                   .arg(m_medium)
                   .arg(m_baudrate) +
               QLatin1Char('\n') +
               tr("Check the address and the speed, or use \"Scan All\" in the \"Serial Port "
                  "Config\" dialog to search the whole bus.");
    return tr("No device answered on %1 (%2 baud).").arg(m_medium).arg(m_baudrate) +
           QLatin1Char('\n') +
           tr("Check the wiring, the speed and that the device is in its bootloader.");
}

// startSearch does not reset the count; without this the new dialog would begin at the old
// search's last step.
void ZARAda::restartSearch()
{
    searchAttempts = 0;
    startSearch();
}

QString ZARAda::deniedAccessText(const QStringList &nodes) const
{
    // The path and the command are put in from constants outside the translated sentences, so a
    // translation cannot alter what the user has to type.
    return tr("A DFU device is connected, but this user is not allowed to open it (%1).")
               .arg(nodes.join(QStringLiteral(", "))) +
           QStringLiteral("\n\n") +
           tr("To allow it, save the udev rules shown in the details of this message as %1 "
              "and run:")
               .arg(QLatin1String(kRulesTarget)) +
           QStringLiteral("\n") + QLatin1String(kReloadRules) + QStringLiteral("\n\n") +
           tr("Then start the updater again with the \"dfu\" option (%1 --dfu).")
               .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// Can run twice for one refusal, from packageRefused and again from updateFinished; it only sets
// fixed states, so the second run changes nothing.
void ZARAda::resetToDropPage()
{
    m_file.clear();
    firmwareInfo.clear();
    ui->controlWidget->setEnabled(true);
    ui->dfuDropArea->clear();
    ui->stackedWidget->setCurrentIndex(0);
}

void ZARAda::flashFinished(bool success)
{
    Q_UNUSED(success)
    // Success or not, the window stays with its log: the user launches,
    // or chooses a file to flash again. Nothing is retried on its own.
    ui->dfuDropArea->clear();
    operationEnded();
}

// Leaves the log page in front, unlike resetToDropPage, and offers another file from there.
void ZARAda::operationEnded()
{
    ui->controlWidget->setEnabled(true);
    ui->anotherFileButton->show();
}

// Disabling controlWidget does more than grey out the tools: Ctrl+O and drops on the log ask for
// its state too, so no new file can come in while an operation runs.
void ZARAda::operationStarted()
{
    ui->stackedWidget->setCurrentIndex(1);
    ui->controlWidget->setEnabled(false);
    ui->anotherFileButton->hide();
}

// Makes the log accept files as the drop area does, since it covers that area once an operation
// has started. True keeps an event from the text edit, which would otherwise handle the drag
// itself; while the tools are disabled, events pass through untouched.
bool ZARAda::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->dfuLog->viewport() || !ui->controlWidget->isEnabled())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast fits both events, because QDragEnterEvent derives from QDragMoveEvent.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (DropArea::localFile(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString file = DropArea::localFile(drop->mimeData());
        if (!file.isEmpty()) {
            // Accepted before choose, which starts the check at once and can open a box before it
            // returns. Going through the drop area also stores the path for the next file dialog.
            drop->acceptProposedAction();
            ui->dfuDropArea->choose(file);
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void ZARAda::on_dfuDropArea_changed(const QString &file)
{
    operationStarted();
    checkFirmware(file);
}

// Starts an attempt on a page that operationStarted has already brought to the front. The engine
// answers through packageOpened and then packageAccepted or packageRefused.
void ZARAda::checkFirmware(const QString &file)
{
    ui->dfuLog->clear();
    for (const QString &note : qAsConst(searchNotes))
        appendLog(note);
    ui->progressBar->setValue(0);
    if (!runnerReady())
        return;
    ui->progressBar->show();
    // packageOpened falls back on this name when the package has no text of its own.
    m_file = file;
    // Opened before the engine is called, so that an error or an outcome sent from within
    // checkPackage already finds the attempt and an empty error list.
    attemptOpen = true;
    attemptErrors.clear();
    engine->checkPackage(file);
}

// When it returns false the user has already been told why, so callers just return.
bool ZARAda::runnerReady()
{
    if (!engine || !engine->isConnected()) {
        notConnectedOrBusy(tr("The device is not connected"));
        return false;
    }
    if (engine->isBusy()) {
        notConnectedOrBusy(tr("Busy flashing. Please wait"));
        return false;
    }
    return true;
}

// This box does not go through showBox, so it has to keep the count of open boxes itself; without
// it, endNow could close the window under the notice.
void ZARAda::notConnectedOrBusy(const QString &text)
{
    appendLog(text);
    ++openBoxes;
    QAutoCloseMessageBox::warning(kNoticeSeconds, this, tr("Firmware Update"), text,
                                  QMessageBox::Ok);
    boxClosed();
}

void ZARAda::startFlash()
{
    operationStarted();
    ui->progressBar->setValue(0);
    ui->progressBar->show();
    // Set before flash(): if the engine ended the flash within the call, flashEnded would clear
    // the flag first and a later assignment would leave it set. The attempt opened by
    // checkFirmware is still open and goes on collecting errors.
    flashing = true;
    engine->flash();
}

void ZARAda::on_eepromTool_clicked()
{
    // What goes with it, before the user agrees: the fan's own curve too.
    const QString text = tr("Erase EEPROM?") + QStringLiteral("\n\n") +
                         tr("This erases the device's configuration storage: the fan's stored "
                            "curve and settings are lost. The firmware stays as it is.");
    const auto answer = showBox(this, QMessageBox::Question, tr("EEPROM Tool"), text,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes)
        eraseConfigStorage();
}

// Not an update attempt: attemptOpen is not set here, so an error is shown at once in a box of its
// own instead of waiting for an outcome.
void ZARAda::eraseConfigStorage()
{
    if (!runnerReady())
        return;
    operationStarted();
    engine->eraseConfigStorage();
}

void ZARAda::on_launchTool_clicked()
{
    reboot(RebootKind::LaunchFirmware);
}

void ZARAda::on_restartTool_clicked()
{
    reboot(RebootKind::RestartBootloader);
}

void ZARAda::reboot(RebootKind kind)
{
    if (!engine)
        return;
    // Set before the request, so a close from now on passes mayLeave without a question;
    // rebootFailed takes it back.
    rebooting = true;
    engine->reboot(kind);
}

void ZARAda::on_openTool_clicked()
{
    ui->dfuDropArea->chooseFile();
}

void ZARAda::on_sdfuTool_clicked() {}

void ZARAda::on_historyTool_clicked()
{
    // Damaged lines and a read error are listed below the records that could be read. The "no
    // updates" line appears only when there is nothing else to show.
    const UpdateHistory::Contents contents = history.read();
    QStringList lines;
    for (const UpdateRecord &record : contents.records)
        lines << UpdateHistory::describe(record);
    if (contents.skipped > 0)
        lines
            << tr("%1 damaged lines of %2 were skipped.").arg(contents.skipped).arg(history.path());
    if (!contents.error.isEmpty())
        lines << contents.error;
    if (lines.isEmpty())
        lines << tr("No updates recorded yet (%1).").arg(history.path());

    // A child of this window, so it goes when the window is destroyed, yet with a frame of its own
    // through Qt::Window. Each click opens a new view with the history as it is then.
    auto *view = new QPlainTextEdit(this);
    view->setObjectName(QStringLiteral("historyView"));
    view->setWindowFlags(Qt::Window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowTitle(tr("Update history"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setPlainText(lines.join(QLatin1Char('\n')));
    view->resize(720, 320);
    view->show();
}

// The description may end in the marks " S" and " E", which are not shown. The order matters:
// "Name S E" first loses " E", which brings " S" to the end, where it is removed and the EEPROM
// tool appears. Checked the other way round, the " S" would be missed.
void ZARAda::showDescription(const QString &description)
{
    QString text = description;
    if (text.endsWith(QLatin1String(" E")))
        text.chop(2);
    if (text.endsWith(QLatin1String(" S"))) {
        text.chop(2);
        ui->eepromTool->setVisible(true);
    }
    ui->statusBar->setText(text);
}

// Keeps the package text for the question in offerPackage. A package without one is logged by its
// file name less the last suffix: "fan.v2.dfu" appears as "fan.v2".
void ZARAda::packageOpened(const QString &text)
{
    firmwareInfo = PackageText::elided(text);
    appendLog(
        tr("Opened firmware file %1")
            .arg(firmwareInfo.isEmpty() ? QFileInfo(m_file).completeBaseName() : firmwareInfo));
}

// Where an error goes depends on the moment. During a search the last one is kept for
// searchFailed, in an open attempt it is logged and collected for updateFinished, and otherwise it
// gets a box at once. A non-fatal error is only logged, whenever it comes.
void ZARAda::showError(zarada_worker::Errors code, const QString &text)
{
    QString message;
    switch (code) {
    case zarada_worker::ERR_ERASE:
        message = tr("Error erasing old firmware");
        break;
    case zarada_worker::ERR_COMM_NONF:
        appendLog(tr("Non-fatal flashing error") + QStringLiteral(": ") + text);
        return;
    case zarada_worker::ERR_COMM:
        message = tr("Communication error: %1").arg(text);
        // Logged here in every case, even during a search; the attempt branch below therefore
        // leaves this code out, or the line would appear twice.
        appendLog(message);
        break;
    case zarada_worker::ERR_READ:
        message = tr("Error reading from file (%1)").arg(text);
        break;
    case zarada_worker::ERR_FLASH:
        message = tr("Error flashing new firmware. Internal error:") + QLatin1Char('\n') + text;
        break;
    case zarada_worker::ERR_DFU:
        message = tr("Firmware package processing error:") + QLatin1Char('\n') + text;
        break;
    default:
        message = tr("Unknown error");
        break;
    }
    if (searching) {
        // Every failed attempt would say it again: the search's end tells
        // the last one, with the reason it found.
        searchError = message;
        return;
    }
    if (attemptOpen) {
        // Told once, with the attempt's outcome; the log keeps the order.
        if (code != zarada_worker::ERR_COMM)
            appendLog(message);
        // An error that repeats is listed once in the final box, while the log keeps each
        // occurrence.
        if (!attemptErrors.contains(message))
            attemptErrors << message;
        return;
    }
    showBox(messageParent(), QMessageBox::Warning, tr("Firmware Update"), message, QMessageBox::Ok,
            QMessageBox::Ok);
}

void ZARAda::showProgress(int prog)
{
    if (prog != -1) {
        ui->progressBar->setValue(prog);
        return;
    }
    // A step without a measure: the log grows a row of dots.
    ui->progressBar->setValue(0);
    QTextCursor cursor(ui->dfuLog->document());
    // The dot joins the last line instead of starting a new one; the next appendLog then opens a
    // fresh paragraph below the row.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("."));
}

// While the firmware is being written mayLeave is skipped, since its offer to launch would not
// fit, and the user is asked about the interruption instead. An ignored event keeps the window
// open. Nothing stops the engine here: that happens when the window is destroyed.
void ZARAda::closeEvent(QCloseEvent *event)
{
    if (!flashing && !mayLeave()) {
        event->ignore();
        return;
    }
    if (flashing) {
        const QString text =
            tr("The new firmware is being written. If you close the updater now, the device "
               "stays in its bootloader: it is not damaged and can be flashed again.") +
            QStringLiteral("\n\n") +
            tr("To do that, start the updater again with the \"dfu\" option (%1 --dfu).")
                .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName()) +
            QStringLiteral("\n\n") + tr("Close the updater now?");
        const auto answer = showBox(this, QMessageBox::Question, tr("Firmware Update"), text,
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    QWidget::closeEvent(event);
}

void ZARAda::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once the window has its place on screen.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked when the queued call runs, as the search may have ended or the dialog opened
            // since. With a minimum duration of 0, setValue is what brings the dialog up.
            if (searching && searchDialog && !searchDialog->isVisible())
                searchDialog->setValue(qMin(searchAttempts, timing.searchAttempts));
        },
        Qt::QueuedConnection);
}

void ZARAda::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    // A plain QWidget subclass paints its style-sheet background only when
    // asked to.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// An embedded widget gives its boxes to the parent, so they are placed over and block the window
// it sits in.
QWidget *ZARAda::messageParent()
{
    return closeBehaviour == 2 ? parentWidget() : this;
}

// Used for the plain message boxes here, so that each is counted in openBoxes. The text is shown
// as plain text, because it can hold file names and device messages whose characters must not be
// read as markup.
QMessageBox::StandardButton ZARAda::showBox(QWidget *parent, QMessageBox::Icon icon,
                                            const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton,
                                            const QString &details)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    if (!details.isEmpty())
        box.setDetailedText(details);
    ++openBoxes;
    // exec() processes events until the user answers, so the engine's signals go on arriving and
    // members may have changed when it returns.
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    boxClosed();
    return answer;
}

// Boxes can nest: with two open and an end pending, closing the inner one leaves the count at 1
// and nothing happens; only the outer one brings it to 0. The end is then queued, so the code that
// opened the box can return before the window closes.
void ZARAda::boxClosed()
{
    --openBoxes;
    if (openBoxes == 0 && endPending)
        scheduleEnd();
}

void ZARAda::scheduleEnd()
{
    QMetaObject::invokeMethod(this, &ZARAda::endNow, Qt::QueuedConnection);
}

// Ends the run, or puts it off while a box is open: closing then could destroy the window under
// the function that waits for the answer. An embedded widget does nothing here; its surroundings
// learn of the end from the finished signal.
void ZARAda::endNow()
{
    if (openBoxes > 0) {
        endPending = true;
        return;
    }
    endPending = false;
    // exit(), not quit(): Qt 6's quit() first closes the window, and its
    // close handler would ask again whether to leave; Qt 5 does not.
    if (closeBehaviour == 0)
        QCoreApplication::exit(0);
    else if (closeBehaviour == 1)
        close();
}

void ZARAda::appendLog(const QString &plainText)
{
    appendLogHtml(escaped(plainText));
}

// Takes markup as it is, so callers must pass plain text through escaped() first, as appendLog
// does. The view is scrolled to the newest line each time.
void ZARAda::appendLogHtml(const QString &html)
{
    // As QTextEdit::append() does: a new paragraph unless the log is empty, so
    // an empty line appended to an empty log leaves no trace.
    QTextDocument *document = ui->dfuLog->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    if (!document->isEmpty())
        cursor.insertBlock();
    cursor.insertHtml(html);
    QScrollBar *bar = ui->dfuLog->verticalScrollBar();
    bar->setValue(bar->maximum());
}
