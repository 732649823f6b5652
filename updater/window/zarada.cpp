#include "zarada.h"
#include "ui_zarada.h"

#include "appearance.h"
#include "deviceids.h"
#include "hidnodeaccess.h"
#include "homepath.h"
#include "qautoclosemessagebox.h"
#include "qmaterialicon.h"
#include "zarada_runner.h"
#include "zarada_worker.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QStyleOption>
#include <QTextCursor>
#include <QTextDocument>

namespace {
constexpr int kMaxSearchAttempts = 10;
constexpr int kSearchIntervalMs = 500;
constexpr int kRebootDelayMs = 2000;
constexpr int kNoticeSeconds = 5;
constexpr int kRestartBootloader = 4;
constexpr int kLaunchFirmware = 5;

const char kRulesResource[] = ":/unix/99-tessel-hid.rules";
const char kRulesTarget[] = "/etc/udev/rules.d/70-tessel-hid.rules";
const char kReloadRules[] = "sudo udevadm control --reload-rules && sudo udevadm trigger";

int behaviourFor(Qt::WindowFlags flags)
{
    if ((flags & Qt::WindowType_Mask) == Qt::Dialog)
        return 1;
    return flags.testFlag(Qt::Window) ? 0 : 2;
}

QVariantMap fileParams(const QString &file)
{
    return QVariantMap{{QStringLiteral("file"), file}};
}

// Worker parameters are documented as strings; anything else (the status
// record) has no text to show.
QString textOf(const QVariant &value)
{
    return value.userType() == QMetaType::QString ? value.toString() : QString();
}

QString escaped(const QString &plainText)
{
    return plainText.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}
} // namespace

ZARAda::ZARAda(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), closeBehaviour(behaviourFor(flags)), ui(new Ui::ZARAda)
{
    ui->setupUi(this);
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
    setStyleSheet(isDarkTheme() ? QStringLiteral("ZARAda{background:black;}")
                                : QStringLiteral("ZARAda{background:white;}"));

    ui->progressBar->hide();
    ui->sdfuTool->hide();
    ui->eStorTool->hide();
    ui->eepromTool->hide();
    ui->stackedWidget->setCurrentIndex(0);
    ui->controlWidget->setEnabled(false);
    ui->stackedWidget->setEnabled(false);

    connectTimer.setSingleShot(true);
    connectTimer.setInterval(kSearchIntervalMs);
    connect(&connectTimer, &QTimer::timeout, this, &ZARAda::connectDfu);
}

ZARAda::~ZARAda()
{
    if (runner) {
        disconnect(runner, nullptr, this, nullptr);
        disconnect(this, nullptr, runner, nullptr);
        runner->abort();
        delete runner;
    }
    delete ui;
}

void ZARAda::setFile(const QString &file)
{
    m_file = expandHomePath(file);
}

QToolButton *ZARAda::sdfuTool() const
{
    return ui->sdfuTool;
}

bool ZARAda::startSearch()
{
    if (runner) {
        disconnect(runner, nullptr, this, nullptr);
        disconnect(this, nullptr, runner, nullptr);
        delete runner;
        runner = nullptr;
    }
    zarada_runner::Mode mode = zarada_runner::USB;
    const QString kind = m_transport.toLower();
    if (kind == QLatin1String("usb")) {
        mode = zarada_runner::USB;
    } else if (kind == QLatin1String("rs485")) {
        if (m_medium.isEmpty())
            return false;
        if (m_baudrate == 0)
            m_baudrate = 115200;
        mode = zarada_runner::UART;
    } else {
        return false;
    }

    runner = new zarada_runner(mode, this);
    connect(this, &ZARAda::thread_exec, runner,
            static_cast<void (zarada_runner::*)(int, const QVariantMap &)>(&zarada_runner::exec));
    connect(runner, &zarada_runner::result, this, &ZARAda::thread_done);
    connect(runner, &zarada_runner::info, this, &ZARAda::thread_info);
    connect(runner, &zarada_runner::error, this, &ZARAda::thread_error);
    connect(runner, &zarada_runner::progress, this, &ZARAda::thread_progress);

    connectTimer.stop();
    if (searchDialog) {
        searchDialog->close();
        delete searchDialog;
    }
    searchDialog =
        new QProgressDialog(tr("Search DFU Devices"), tr("Cancel"), 0, kMaxSearchAttempts, this);
    searchDialog->setWindowTitle(windowTitle());
    searchDialog->setWindowModality(Qt::WindowModal);
    // Up as soon as the window is: a search that fails takes five seconds.
    searchDialog->setMinimumDuration(0);
    searchDialog->setValue(0);
    QMetaObject::invokeMethod(&connectTimer, "start", Qt::QueuedConnection);
    return true;
}

void ZARAda::connectDfu()
{
    if (!runner) {
        connectTimer.stop();
        return;
    }
    if (runner->isConnected()) {
        closeSearchDialog();
        connectTimer.stop();
        return;
    }
    if (searchDialog && searchDialog->wasCanceled()) {
        searchFailed();
        return;
    }
    QVariantMap params;
    if (runner->mode() == zarada_runner::USB) {
        params.insert(QStringLiteral("products"), products);
    } else {
        params.insert(QStringLiteral("port"), m_medium);
        params.insert(QStringLiteral("baudrate"), m_baudrate);
        params.insert(QStringLiteral("address"), m_address);
    }
    emit thread_exec(zarada_worker::Setup, params);
}

void ZARAda::closeSearchDialog()
{
    if (!searchDialog)
        return;
    searchDialog->cancel();
    searchDialog->deleteLater();
    searchDialog = nullptr;
}

void ZARAda::requestStatus()
{
    runner->exec(zarada_worker::Status);
}

void ZARAda::thread_done(int cmd, bool success)
{
    switch (cmd) {
    case zarada_worker::Setup:
        if (success) {
            closeSearchDialog();
            connectTimer.stop();
            requestStatus();
            return;
        }
        ++searchAttempts;
        if (searchDialog)
            searchDialog->setValue(qMin(searchAttempts, kMaxSearchAttempts));
        if (searchAttempts >= kMaxSearchAttempts || (searchDialog && searchDialog->wasCanceled()))
            searchFailed();
        else
            connectTimer.start();
        return;
    case zarada_worker::Status:
        if (!success) {
            searchFailed();
            return;
        }
        runner->exec(zarada_worker::Info);
        connectTimer.stop();
        if (searchDialog) {
            searchDialog->setValue(kMaxSearchAttempts);
            closeSearchDialog();
        }
        ui->controlWidget->setEnabled(true);
        ui->stackedWidget->setEnabled(true);
        return;
    case zarada_worker::Info:
        if (!m_file.isEmpty()) {
            const QString file = m_file;
            QMetaObject::invokeMethod(
                this, [this, file] { on_dfuDropArea_changed(file); }, Qt::QueuedConnection);
        }
        m_file.clear();
        firmwareInfo.clear();
        return;
    case zarada_worker::CheckFW: {
        if (!success) {
            resetToDropPage();
            return;
        }
        const QString offered = firmwareInfo.isEmpty() ? tr("<no info>") : firmwareInfo;
        const auto answer = showBox(messageParent(), QMessageBox::Question, tr("Firmware Update"),
                                    tr("Update firmware to %1?").arg(offered),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            startFlash();
        else
            resetToDropPage();
        return;
    }
    case zarada_worker::Flash:
        flashing = false;
        if (success)
            appendLogHtml(escaped(tr("Firmware has been written")) + QStringLiteral("<br>") +
                          escaped(tr("Press 'Launch' to reboot the device with the new "
                                     "firmware.")));
        ui->progressBar->hide();
        flashFinished(success);
        return;
    case zarada_worker::EraseEEPROM:
        if (success)
            appendLog(tr("The device configuration storage has been erased."));
        return;
    case zarada_worker::Reboot:
        if (!success)
            return;
        nextMode = rebootKind == kRestartBootloader ? RM_Updater : RM_Config;
        ui->controlWidget->setEnabled(false);
        // The device's own restart time: a coarse timer may end it early.
        QTimer::singleShot(kRebootDelayMs, Qt::PreciseTimer, this, [this] {
            if (closeBehaviour != 0)
                emit finished();
            endNow();
        });
        return;
    default:
        return;
    }
}

void ZARAda::searchFailed()
{
    connectTimer.stop();
    // A bootloader that is plugged in but refused to this user is not "no
    // device": say what to do about it.
    const QStringList denied =
        runner && runner->mode() == zarada_runner::USB
            ? HIDNodeAccess::deniedNodes(QString::fromLatin1(DeviceIds::kManufacturer), products)
            : QStringList();
    if (denied.isEmpty()) {
        showBox(messageParent(), QMessageBox::Warning, tr("Firmware Update"),
                tr("No DFU capable USB device available"), QMessageBox::Ok, QMessageBox::Ok);
    } else {
        QFile rules(QString::fromLatin1(kRulesResource));
        rules.open(QIODevice::ReadOnly);
        showBox(messageParent(), QMessageBox::Warning, tr("Firmware Update"),
                deniedAccessText(denied), QMessageBox::Ok, QMessageBox::Ok,
                QString::fromUtf8(rules.readAll()));
    }
    if (searchDialog) {
        searchDialog->deleteLater();
        searchDialog = nullptr;
    }
    nextMode = RM_Exit;
    emit finished();
    scheduleEnd();
}

QString ZARAda::deniedAccessText(const QStringList &nodes) const
{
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
    ui->controlWidget->setEnabled(true);
    ui->dfuDropArea->clear();
    if (success)
        return;
    // The device stays in its bootloader with a partial image: a fresh
    // updater run lets the user try again.
    if (closeBehaviour == 0)
        nextMode = RM_Updater;
    if (closeBehaviour != 2)
        scheduleEnd();
    emit finished();
}

void ZARAda::on_dfuDropArea_changed(const QString &file)
{
    ui->stackedWidget->setCurrentIndex(1);
    ui->controlWidget->setEnabled(false);
    checkFirmware(file);
}

void ZARAda::checkFirmware(const QString &file)
{
    ui->dfuLog->clear();
    ui->progressBar->setValue(0);
    if (!runnerReady())
        return;
    ui->progressBar->show();
    m_file = file;
    runner->exec(zarada_worker::CheckFW, fileParams(file));
}

bool ZARAda::runnerReady()
{
    if (!runner || !runner->isConnected()) {
        notConnectedOrBusy(tr("The device is not connected"));
        return false;
    }
    if (runner->isBusy()) {
        notConnectedOrBusy(tr("Busy flashing. Please wait"));
        return false;
    }
    return true;
}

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
    ui->stackedWidget->setCurrentIndex(1);
    ui->controlWidget->setEnabled(false);
    ui->progressBar->setValue(0);
    ui->progressBar->show();
    flashing = true;
    runner->exec(zarada_worker::Flash, fileParams(m_file));
}

void ZARAda::on_eepromTool_clicked()
{
    const auto answer = showBox(this, QMessageBox::Question, tr("EEPROM Tool"), tr("Erase EEPROM?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes)
        eraseConfigStorage();
}

void ZARAda::eraseConfigStorage()
{
    if (!runnerReady())
        return;
    ui->stackedWidget->setCurrentIndex(1);
    ui->controlWidget->setEnabled(false);
    runner->exec(zarada_worker::EraseEEPROM);
}

void ZARAda::on_launchTool_clicked()
{
    reboot(kLaunchFirmware);
}

void ZARAda::on_restartTool_clicked()
{
    reboot(kRestartBootloader);
}

void ZARAda::reboot(int kind)
{
    if (!runner)
        return;
    rebootKind = kind;
    runner->exec(zarada_worker::Reboot, QVariantMap{{QStringLiteral("mode"), kind}});
}

void ZARAda::on_sdfuTool_clicked() {}

void ZARAda::thread_info(int type, const QVariant &data)
{
    switch (type) {
    case zarada_worker::ISerial:
        ui->infoLabel->setText(textOf(data));
        break;
    case zarada_worker::INotify:
    case zarada_worker::IStatus:
        appendLog(textOf(data));
        break;
    case zarada_worker::IDescr: {
        QString text = textOf(data);
        if (text.endsWith(QLatin1String(" E")))
            text.chop(2);
        if (text.endsWith(QLatin1String(" S"))) {
            text.chop(2);
            ui->eepromTool->setVisible(true);
        }
        ui->statusBar->setText(text);
        break;
    }
    case zarada_worker::IDfuDescr:
        firmwareInfo = textOf(data);
        appendLog(
            tr("Opened firmware file %1")
                .arg(firmwareInfo.isEmpty() ? QFileInfo(m_file).completeBaseName() : firmwareInfo));
        break;
    default:
        break;
    }
}

void ZARAda::thread_error(int code, const QVariant &param)
{
    const QString text = textOf(param);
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
        appendLog(message);
        break;
    case zarada_worker::ERR_READ:
        message = tr("Error reading from file (%1)").arg(text);
        break;
    case zarada_worker::ERR_FLASH:
        message = tr("Error flasing new firmware. Internal error:") + QLatin1Char('\n') + text;
        break;
    case zarada_worker::ERR_DFU:
        message = tr("Firmware package processing error:") + QLatin1Char('\n') + text;
        break;
    default:
        message = tr("Unknown error");
        break;
    }
    showBox(messageParent(), QMessageBox::Warning, tr("Firmware Update"), message, QMessageBox::Ok,
            QMessageBox::Ok);
}

void ZARAda::thread_progress(int prog)
{
    if (prog != -1) {
        ui->progressBar->setValue(prog);
        return;
    }
    // A step without a measure: the log grows a row of dots.
    ui->progressBar->setValue(0);
    QTextCursor cursor(ui->dfuLog->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("."));
}

void ZARAda::closeEvent(QCloseEvent *event)
{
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

QWidget *ZARAda::messageParent()
{
    return closeBehaviour == 2 ? parentWidget() : this;
}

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
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    boxClosed();
    return answer;
}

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

void ZARAda::endNow()
{
    if (openBoxes > 0) {
        endPending = true;
        return;
    }
    endPending = false;
    if (closeBehaviour == 0)
        QCoreApplication::quit();
    else if (closeBehaviour == 1)
        close();
}

void ZARAda::appendLog(const QString &plainText)
{
    appendLogHtml(escaped(plainText));
}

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
