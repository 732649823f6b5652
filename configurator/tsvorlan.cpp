#include "tsvorlan.h"
#include "ui_tsvorlan.h"

#include "curvevalidation.h"
#include "appidentity.h"
#include "curveovershoot.h"
#include "fanprotocol.h"
#include "presetfile.h"
#include "qautoclosemessagebox.h"
#include "qmaterialicon.h"
#include "serialportsettings.h"
#include "splinecurve.h"
#include "splinegraph.h"
#include "settingskeys.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>

#include <cmath>

namespace {
constexpr int kFirstIdentifyTimeoutMs = 2000;
constexpr int kReplyTimeoutMs = 500;
constexpr int kSlowReplyTimeoutMs = 10000;
constexpr int kPollIntervalMs = 2000;
constexpr int kNoticeTimeoutSec = 5;
constexpr int kTableRepaintDelayMs = 100;

QString presetDirectory()
{
    return QSettings()
        .value(QLatin1String(SettingsKeys::kPresetDir),
               QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0))
        .toString();
}

void rememberPresetDirectory(const QString &file)
{
    QSettings().setValue(QLatin1String(SettingsKeys::kPresetDir), QFileInfo(file).absolutePath());
}

// An action's text without its mnemonic marker, for a message box title.
QString plainText(const QAction *action)
{
    return action->text().remove(QLatin1Char('&'));
}

// The key is shown with the tool tip: icon-only buttons have no other place for it.
void setShortcutWithHint(QAbstractButton *button, const QKeySequence &keys)
{
    button->setShortcut(keys);
    button->setToolTip(
        QStringLiteral("%1 (%2)").arg(button->toolTip(), keys.toString(QKeySequence::NativeText)));
}
} // namespace

TSVorlan::TSVorlan(QWidget *parent)
    : QMainWindow(parent), nextMode(0), ui(new Ui::TSVorlan), preview(nullptr),
      statusLabel(nullptr), state(S_NotConnected), transferIndex(0), serialPort(this),
      pollTimer(this), lastCommand(0)
{
    ui->setupUi(this);

    const struct
    {
        QAbstractButton *button;
        const char *glyph;
    } icons[] = {
        {ui->rescanTool, "sync"},       {ui->previewButton, "show_chart"},
        {ui->cfgReadButton, "refresh"}, {ui->cfgWriteButton, "send"},
        {ui->tableAddTool, "add"},      {ui->tableRemoveTool, "remove"},
        {ui->tableClearTool, "clear"},  {ui->tableLoadTool, "folder_open"},
        {ui->tableExportTool, "save"},
    };
    for (const auto &entry : icons)
        QMaterialIcon::assignIcon(QString::fromLatin1(entry.glyph), entry.button, QColor(),
                                  QString());

    auto *loadMenu = new QMenu(this);
    QAction *openAction = loadMenu->addAction(tr("&Open"));
    openAction->setShortcut(QKeySequence::Open);
    connect(openAction, &QAction::triggered, this, &TSVorlan::table_loadPreset);
    // Also on the page, so that the key works while the menu is closed, and
    // only while the table is shown.
    ui->configPage->addAction(openAction);
    QAction *templateAction = loadMenu->addAction(tr("&Template"));
    templateAction->setShortcut(QKeySequence());
    connect(templateAction, &QAction::triggered, this, &TSVorlan::table_loadDefalts);
    ui->tableLoadTool->setMenu(loadMenu);
    ui->tableLoadTool->setPopupMode(QToolButton::InstantPopup);

    // The identification is the device's own text and is shown as it came.
    ui->devinfoLabel->setTextFormat(Qt::PlainText);
    ui->rpmProgress->setRange(0, 100);
    ui->rpmProgress->setValue(0);

    ui->curveTable->setModel(&model);
    ui->curveTable->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->curveTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->curveTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->curveTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Tab moves on to the next control instead of walking the cells.
    ui->curveTable->setTabKeyNavigation(false);
    // Room for a few points and both headers, whatever the window's size.
    ui->curveTable->setMinimumHeight(ui->curveTable->horizontalHeader()->sizeHint().height() +
                                     5 * ui->curveTable->verticalHeader()->defaultSectionSize());
    connect(&model, &RPMCurveModel::valueOutOfRange, this, &TSVorlan::showOutOfRange);

    setShortcutWithHint(ui->cfgReadButton, QKeySequence(Qt::CTRL | Qt::Key_R));
    setShortcutWithHint(ui->cfgWriteButton, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    setShortcutWithHint(ui->tableExportTool, QKeySequence::Save);
    readToolTip = ui->cfgReadButton->toolTip();
    writeToolTip = ui->cfgWriteButton->toolTip();

    // Enter connects, as in a dialog whose default button is Connect; a main
    // window has no default button of its own.
    ui->connectButton->setDefault(true);
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *enter = new QShortcut(QKeySequence(key), ui->connectionPage);
        connect(enter, &QShortcut::activated, ui->connectButton, [this]() {
            if (ui->connectButton->isEnabled())
                ui->connectButton->click();
        });
    }

    ui->actionFactory_Reset->setVisible(false);
    ui->actionExit->setShortcut(QKeySequence::Quit);
    // Through close(), so that unsaved points are asked about once, there.
    connect(ui->actionExit, &QAction::triggered, this, &QWidget::close);

    replyTimer.setSingleShot(true);
    replyTimer.setInterval(kFirstIdentifyTimeoutMs);
    connect(&replyTimer, &QTimer::timeout, this, &TSVorlan::onReplyTimeout, Qt::DirectConnection);

    pollTimer.setSingleShot(false);
    pollTimer.setInterval(kPollIntervalMs);
    connect(&pollTimer, &QTimer::timeout, this, &TSVorlan::poll_timeout);

    connect(&serialPort, &QSerialPort::errorOccurred, this, &TSVorlan::handle_error);
    connect(&serialPort, &QSerialPort::readyRead, this, &TSVorlan::handle_readyRead);

    ui->stackedWidget->setCurrentIndex(P_Init);
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &TSVorlan::updateMenus);
    updateMenus(P_Init);

    tableRepaint.setSingleShot(true);
    tableRepaint.setInterval(kTableRepaintDelayMs);
    connect(&tableRepaint, &QTimer::timeout, this, &TSVorlan::repaintTableNow);

    statusLabel = new QLabel(this);
    statusLabel->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(statusLabel, 0);

    QMetaObject::invokeMethod(this, "on_rescanTool_clicked", Qt::QueuedConnection);
}

TSVorlan::~TSVorlan()
{
    delete preview;
    delete ui;
}

void TSVorlan::updateMenus(int page)
{
    Q_UNUSED(page)
    const bool linked = serialPort.isOpen();
    ui->menuTool->setEnabled(linked);
    ui->actionStatus->setEnabled(linked);
    ui->actionConnection->setEnabled(!linked);
    updateTransferControls();
}

bool TSVorlan::deviceReady() const
{
    return serialPort.isOpen() && state != S_Connecting && state != S_NotConnected;
}

void TSVorlan::updateTransferControls()
{
    const bool ready = deviceReady();
    ui->cfgReadButton->setEnabled(ready);
    ui->cfgWriteButton->setEnabled(ready && !partialCurve);
    ui->cfgReadButton->setToolTip(ready ? readToolTip : tr("Connect a device to read the curve"));
    ui->cfgWriteButton->setToolTip(ready ? writeToolTip
                                         : tr("Connect a device to write the curve"));
}

// The question before the table's points are replaced or thrown away; No keeps
// them. Clear asks even about points that are stored somewhere: they are
// gone from the table all the same.
bool TSVorlan::mayDiscardCurve(const QString &title, bool evenUnmodified)
{
    if (model.rowCount() == 0 || (!model.isModified() && !evenUnmodified))
        return true;
    QMessageBox box(QMessageBox::Question, title, tr("Discard the changes to the curve?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TSVorlan::closeEvent(QCloseEvent *event)
{
    if (!mayDiscardCurve(plainText(ui->actionExit))) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TSVorlan::showOutOfRange(int column, int value)
{
    showStatusMessage(
        column == 0
            ? tr("Duty must be between 0 and %1 %, not %2").arg(CurvePoint::kMaxDuty).arg(value)
            : tr("Speed must be between 0 and %1 rpm, not %2")
                  .arg(CurvePoint::kMaxSpeed)
                  .arg(value));
}

void TSVorlan::showStatusMessage(const QString &text)
{
    statusBar()->showMessage(text);
}

// Warnings quote preset lines, file names and device replies. As rich text an
// "<img src=...>" among them would make the box read that file (a FIFO blocks
// the window for good), so they are always plain text.
void TSVorlan::showWarning(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TSVorlan::deferTableRepaint()
{
    if (tableRepaint.isActive())
        return;
    ui->curveTable->setUpdatesEnabled(false);
    tableRepaint.start();
}

void TSVorlan::repaintTableNow()
{
    tableRepaint.stop();
    ui->curveTable->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------- device link

void TSVorlan::on_rescanTool_clicked()
{
    ui->portCombo->clear();
    const QStringList ports = listSerialPorts();
    ui->portCombo->addItems(ports);
    if (!ports.isEmpty()) {
        const QString stored =
            QSettings().value(QLatin1String(SettingsKeys::kPort), ports.constFirst()).toString();
        const int index =
            ui->portCombo->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ui->portCombo->setCurrentIndex(index >= 0 ? index : 0);
    }
    ui->connectButton->setEnabled(!ports.isEmpty());
}

void TSVorlan::on_actionConnection_triggered()
{
    ui->stackedWidget->setCurrentIndex(P_Init);
}

void TSVorlan::on_connectButton_clicked()
{
    if (serialPort.isOpen())
        serialPort.close();
    const QString portName = ui->portCombo->currentText();
    if (!openSerialPort(portName, QVariantHash(), QString(), serialPort)) {
        showStatusMessage(tr("Connection failed"));
        return;
    }
    QSettings().setValue(QLatin1String(SettingsKeys::kPort), portName);
    // Bytes left over from an earlier link would glue onto the first reply.
    rxBuffer.clear();
    state = S_Connecting;
    replyTimer.start();
    sendCommand("I");
    ui->stackedWidget->setCurrentIndex(P_Status);
}

void TSVorlan::on_actionStatus_triggered()
{
    if (refuseWhileWriting(plainText(ui->actionStatus)))
        return;
    ui->stackedWidget->setCurrentIndex(P_Status);
    if (state == S_Connecting)
        return;
    if (!pollTimer.isActive()) {
        poll_timeout();
        pollTimer.start();
    }
}

void TSVorlan::on_actionFirmware_Upgrade_triggered()
{
    if (refuseWhileWriting(plainText(ui->actionFirmware_Upgrade)))
        return;
    sendCommand("D");
    nextMode = 2;
    QCoreApplication::quit();
}

void TSVorlan::poll_timeout()
{
    // A poll overrides the state; it must not abandon a write or a reset.
    if (!serialPort.isOpen() || ui->stackedWidget->currentIndex() != P_Status || writingToDevice())
        return;
    state = S_ReadStatus;
    sendCommand("t\nR\nr");
}

void TSVorlan::sendCommand(const QByteArray &command)
{
    if (state != S_Connecting && !command.isEmpty()) {
        lastCommand = command.at(0);
        replyTimer.start();
    }
    serialPort.write(command + '\n');
    serialPort.flush();
}

void TSVorlan::handle_readyRead()
{
    for (;;) {
        const QByteArray chunk = serialPort.readAll();
        if (chunk.isEmpty())
            return;
        rxBuffer.append(chunk);
        QByteArray line;
        while (rxBuffer.takeLine(&line))
            processLine(line);
    }
}

void TSVorlan::processLine(const QByteArray &line)
{
    if (line.isEmpty())
        return;
    const char c = line.at(0);
    const QByteArray payload = line.mid(1);
    // Only an answer to the command sent last: the identification is awaited
    // in S_Connecting, every other command set lastCommand when it went out.
    const bool answersLastCommand = state != S_Connecting && c == lastCommand;
    if (answersLastCommand)
        replyTimer.stop();

    switch (c) {
    case 'I':
        if (state == S_Connecting)
            checkFirmware(payload);
        break;
    case 'R':
        showSpeed(ui->maxRPMIndicator, payload);
        break;
    case 'r':
        showSpeed(ui->currentRPMIndicator, payload);
        if (state == S_ReadStatus)
            state = S_Idle;
        break;
    case 't':
        showTemperature(payload);
        break;
    default:
        // A transfer moves on only on the reply to its own command. A line
        // that merely starts with a transfer letter (line noise, a late reply
        // of an earlier link) must not: an "A" before "A" was sent would
        // report a write done while the device holds half a curve.
        if (answersLastCommand)
            handleTransferReply(c, line, payload);
        break;
    }
}

void TSVorlan::handleTransferReply(char letter, const QByteArray &line, const QByteArray &payload)
{
    switch (letter) {
    case 'A':
        if (state == S_WriteConfig) {
            state = S_Idle;
            if (model.revision() == writtenRevision)
                model.setModified(false);
            showStatusMessage(tr("Config written"));
        }
        break;
    case 'E':
        if (state == S_FactRst)
            handleFactoryReset(line);
        break;
    case 'K':
        if (state == S_WriteConfig)
            sendNextSegment();
        break;
    case 'L':
        handleFlags(payload);
        break;
    case 'W':
        if (state == S_WriteConfig) {
            replyTimer.setInterval(kReplyTimeoutMs);
            transferIndex = -1;
            sendNextSegment();
        }
        break;
    case 'k':
        if (state == S_ReadConfig)
            handleRecord(payload);
        break;
    default:
        break;
    }
}

void TSVorlan::checkFirmware(const QByteArray &payload)
{
    const FanProtocol::Identification id = FanProtocol::parseIdentification(payload);
    ui->devinfoLabel->setText(id.text);
    if (!id.version.isNull()) {
        replyTimer.stop();
        firmwareVersion = id.version;
        if (firmwareVersion < QVersionNumber(2, 0)) {
            const QString text = tr("The device firmware %1 is too old, this utility cannot work "
                                    "with it!")
                                     .arg(id.versionText) +
                                 QStringLiteral("<br>") + tr("Please update the device firmware.") +
                                 QStringLiteral("<br>") +
                                 tr("Launch the firmware upgrade utility now?") +
                                 QStringLiteral("<br>") + tr("No closes the program.");
            const auto answer = QMessageBox::question(this, tr("Device Firmware"), text,
                                                      QMessageBox::Yes | QMessageBox::No);
            if (answer == QMessageBox::Yes) {
                on_actionFirmware_Upgrade_triggered();
            } else {
                nextMode = 0;
                QCoreApplication::quit();
            }
            return;
        }
        if (firmwareVersion == QVersionNumber(3, 1)) {
            const auto answer = QMessageBox::question(
                this, tr("Device Firmware"),
                tr("A firmware update is available. It is strongly recommended to apply the "
                   "firmware update. Update the firmware now?"),
                QMessageBox::Yes | QMessageBox::No);
            if (answer == QMessageBox::Yes)
                on_actionFirmware_Upgrade_triggered();
        } else if (firmwareVersion >= QVersionNumber(3, 2)) {
            ui->actionFactory_Reset->setVisible(true);
        }
    }
    if (state == S_Connecting) {
        replyTimer.stop();
        state = S_Idle;
        replyTimer.setInterval(kReplyTimeoutMs);
        updateMenus(ui->stackedWidget->currentIndex());
        on_actionStatus_triggered();
    }
}

void TSVorlan::showTemperature(const QByteArray &payload)
{
    const FanProtocol::BoardStatus status = FanProtocol::parseBoardStatus(payload);
    if (!status.ok)
        return;
    statusLabel->setText(
        QStringLiteral("%1℃, %2V").arg(status.degrees).arg(status.millivolts / 1000.0, 0, 'g', 2));
}

void TSVorlan::showSpeed(QLCDNumber *indicator, const QByteArray &payload)
{
    // A reading that is not a number leaves the display as it was.
    const FanProtocol::Number rpm = FanProtocol::parseSpeed(payload);
    if (!rpm.ok)
        return;
    indicator->display(static_cast<double>(rpm.value));
    updateSpeedBar();
}

void TSVorlan::updateSpeedBar()
{
    const double max = ui->maxRPMIndicator->value();
    const double cur = ui->currentRPMIndicator->value();
    if (std::fabs(max) <= 1e-12) {
        ui->rpmProgress->setValue(0);
        return;
    }
    // Clamped to the bar before it becomes an int: a current speed far above
    // the maximum (4294967295 of 1, say) is beyond the int range.
    ui->rpmProgress->setValue(qRound(qBound(0.0, cur * 100 / max, 100.0)));
}

void TSVorlan::onReplyTimeout()
{
    // The link is dropped before the notice goes up: while the notice counts
    // down, the poll timer must not send to the silent device again and stack
    // a second notice on the first.
    const bool incomplete = curveMayBeIncomplete();
    serialPort.close();
    ui->stackedWidget->setCurrentIndex(P_Init);
    showLinkLost(incomplete);
    QString text = tr("The device is not responding");
    if (incomplete)
        text += QLatin1Char('\n') + incompleteCurveText();
    QAutoCloseMessageBox::warning(kNoticeTimeoutSec, this, tr("Vorlan2"), text, QMessageBox::Ok,
                                  QMessageBox::NoButton);
}

void TSVorlan::handle_error(QSerialPort::SerialPortError error)
{
    if (!isFatalPortError(error) || !serialPort.isOpen())
        return;
    const bool incomplete = curveMayBeIncomplete();
    serialPort.close();
    pollTimer.stop();
    // The reply awaited from the vanished device will not come either; left
    // running, the timer would follow the quiet drop with a "not responding"
    // notice half a second later.
    replyTimer.stop();
    ui->stackedWidget->setCurrentIndex(P_Init);
    showLinkLost(incomplete);
}

bool TSVorlan::writingToDevice() const
{
    return state == S_WriteConfig || state == S_FactRst;
}

bool TSVorlan::curveMayBeIncomplete() const
{
    // From "W" (the device erases its records) to the "A" reply.
    return state == S_WriteConfig && lastCommand != 'L';
}

QString TSVorlan::incompleteCurveText()
{
    return tr("The device may hold an incomplete curve: write it again");
}

void TSVorlan::showLinkLost(bool curveIncomplete)
{
    // "Config read" or "Config written" would speak for a link that is gone.
    if (curveIncomplete)
        showStatusMessage(incompleteCurveText());
    else
        statusBar()->clearMessage();
}

// A write or a factory reset that is left half done leaves the device with a
// partial curve (or in the middle of an erase), so nothing else may take the
// link over while one runs: a page switch would start polling or a read.
bool TSVorlan::refuseWhileWriting(const QString &title)
{
    if (!writingToDevice())
        return false;
    QAutoCloseMessageBox::warning(kNoticeTimeoutSec, this, title,
                                  tr("The device is busy. Please wait"), QMessageBox::Ok,
                                  QMessageBox::NoButton);
    return true;
}

// ------------------------------------------------------ configuration transfers

void TSVorlan::handleFlags(const QByteArray &payload)
{
    // Flags that do not parse leave the check boxes as they are; the transfer
    // goes on, since this line did answer its "L".
    const FanProtocol::Number flags = FanProtocol::parseFlags(payload);
    if (flags.ok) {
        ui->cfgPolCheck->setChecked(flags.value & 1u);
        ui->cfgManualCheck->setChecked(flags.value & 2u);
    }
    if (state == S_WriteConfig) {
        replyTimer.setInterval(kSlowReplyTimeoutMs);
        sendCommand("W");
    } else if (state == S_ReadConfig) {
        transferIndex = -1;
        if (model.rowCount() > 0)
            model.removeRows(0, model.rowCount());
        // From here the table shows the device's curve, not the user's work.
        model.setModified(false);
        requestNextPoint();
    }
}

void TSVorlan::handleRecord(const QByteArray &payload)
{
    const FanProtocol::RecordReply record = FanProtocol::parseRecordReply(payload);
    if (record.kind == FanProtocol::RecordReply::End) {
        repaintTableNow();
        showStatusMessage(tr("Config read"));
        state = S_Idle;
        // The table holds the device's whole curve again.
        partialCurve = false;
        model.setModified(false);
        updateTransferControls();
        return;
    }
    if (record.kind == FanProtocol::RecordReply::Record && record.index == transferIndex) {
        deferTableRepaint();
        const int row = model.rowCount();
        model.insertRows(row, 1);
        model.setPoint(row, record.point);
        model.setModified(false);
        requestNextPoint();
        return;
    }
    // The read ends here: the table holds part of the device's curve, which
    // must not be written back as if it were all of it, until a read completes.
    state = S_Idle;
    partialCurve = true;
    updateTransferControls();
    showWarning(tr("Read Config"), tr("Device does not respond - invalid data received"));
}

void TSVorlan::handleFactoryReset(const QByteArray &line)
{
    replyTimer.setInterval(kReplyTimeoutMs);
    state = S_Idle;
    if (!FanProtocol::isFactoryResetConfirmation(line)) {
        showWarning(tr("Factory Reset"), tr("The device did not confirm the factory reset"));
        return;
    }
    showStatusMessage(tr("Factory reset has been performed."));
    // Unsaved points were asked about before the reset.
    QTimer::singleShot(0, this, [this]() { requestRead(false); });
}

void TSVorlan::requestNextPoint()
{
    ++transferIndex;
    sendCommand(FanProtocol::readRecordCommand(transferIndex));
}

void TSVorlan::sendNextSegment()
{
    ++transferIndex;
    if (transferIndex >= writtenSegments.size()) {
        sendCommand("A");
        return;
    }
    sendCommand(FanProtocol::writeRecordCommand(transferIndex, writtenPoints.at(transferIndex).duty,
                                                writtenSegments.at(transferIndex)));
}

void TSVorlan::on_actionConfig_triggered()
{
    if (ui->stackedWidget->currentIndex() == P_Config ||
        refuseWhileWriting(plainText(ui->actionConfig)))
        return;
    pollTimer.stop();
    // Without a device the page is for preparing a curve; with unsaved points
    // the user may keep them and read later.
    const bool read = deviceReady() && mayDiscardCurve(plainText(ui->actionConfig));
    ui->stackedWidget->setCurrentIndex(P_Config);
    if (read)
        readConfig();
}

void TSVorlan::readConfig()
{
    state = S_ReadConfig;
    sendCommand("L");
}

void TSVorlan::on_cfgReadButton_clicked()
{
    requestRead(true);
}

void TSVorlan::requestRead(bool askFirst)
{
    if (state == S_Idle) {
        if (!askFirst || mayDiscardCurve(tr("Read Config")))
            readConfig();
        return;
    }
    QAutoCloseMessageBox::warning(kNoticeTimeoutSec, this, tr("Read Config"),
                                  tr("The device is busy. Please wait"), QMessageBox::Ok,
                                  QMessageBox::NoButton);
}

void TSVorlan::on_cfgWriteButton_clicked()
{
    if (!prepareCurve())
        return;
    if (state == S_Idle) {
        if (!overshootAccepted())
            return;
        state = S_WriteConfig;
        writtenPoints = sortedPoints;
        writtenSegments = segments;
        writtenRevision = model.revision();
        const int flags =
            (ui->cfgPolCheck->isChecked() ? 1 : 0) | (ui->cfgManualCheck->isChecked() ? 2 : 0);
        sendCommand(FanProtocol::writeFlagsCommand(flags));
        return;
    }
    QAutoCloseMessageBox::warning(kNoticeTimeoutSec, this, tr("Write Config"),
                                  tr("The device is busy. Please wait"), QMessageBox::Ok,
                                  QMessageBox::NoButton);
}

// The device would follow the cubic out of range between two points.
bool TSVorlan::overshootAccepted()
{
    const QVector<CurveOvershoot> overshoots = findOvershoots(sortedPoints, segments);
    if (overshoots.isEmpty())
        return true;
    const CurveOvershoot &first = overshoots.constFirst();
    QMessageBox box(QMessageBox::Warning, tr("Write Config"),
                    tr("The curve reaches %1 rpm between %2 % and %3 %. Write anyway?")
                        .arg(qRound64(first.extreme))
                        .arg(first.fromDuty)
                        .arg(first.toDuty),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TSVorlan::on_actionFactory_Reset_triggered()
{
    // The read that follows the reset replaces the table.
    if (refuseWhileWriting(plainText(ui->actionFactory_Reset)) ||
        !mayDiscardCurve(tr("Factory Reset")))
        return;
    QMessageBox box(QMessageBox::Warning, tr("Factory Reset"),
                    tr("Perform a factory reset?\nThis will erase all the device configuration "
                       "and restore the factory defaults."),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return;
    state = S_FactRst;
    replyTimer.setInterval(kSlowReplyTimeoutMs);
    sendCommand(FanProtocol::factoryResetCommand());
}

// ------------------------------------------------------------ curve preparation

QVector<CurvePoint> TSVorlan::collectSortedPoints(bool *ok)
{
    const CurveCheckResult result = checkAndSortCurve(model.points());
    switch (result.check) {
    case CurveCheck::TooFewPoints:
        showWarning(tr("Invalid Data"), tr("Please specify at least 2 points"));
        break;
    case CurveCheck::DuplicateDuty:
        showWarning(tr("Invalid Data"), tr("Duplicate duty value %1").arg(result.duplicateDuty));
        break;
    case CurveCheck::Ok:
        *ok = true;
        return result.sorted;
    }
    *ok = false;
    return {};
}

bool TSVorlan::prepareCurve()
{
    bool ok = false;
    sortedPoints = collectSortedPoints(&ok);
    if (!ok)
        return false;
    QString error;
    segments = computeSpline(sortedPoints, &ok, &error);
    if (!ok) {
        showWarning(tr("Invalid Data"), tr("The data in the table is invalid. %1").arg(error));
        return false;
    }
    if (segments.size() > FanProtocol::kMaxRecords) {
        showWarning(tr("Invalid Data"),
                    tr("Too many points: at most %1").arg(FanProtocol::kMaxRecords));
        return false;
    }
    return true;
}

void TSVorlan::on_previewButton_clicked()
{
    if (!prepareCurve())
        return;
    const bool existed = preview != nullptr;
    if (!existed) {
        preview = new SplineGraph(this, Qt::Window);
        preview->resize(400, 300);
    }
    preview->setPoints(sortedPoints);
    preview->setCoefficients(segments);
    preview->show();
    preview->raise();
    if (existed)
        preview->update();
}

// ---------------------------------------------------------------- point table

void TSVorlan::on_tableAddTool_clicked()
{
    const int row = model.rowCount();
    model.insertRows(row, 1);
    const QModelIndex duty = model.index(row, 0);
    ui->curveTable->setCurrentIndex(duty);
    ui->curveTable->setFocus();
    ui->curveTable->edit(duty);
}

void TSVorlan::on_tableRemoveTool_clicked()
{
    const QModelIndex current = ui->curveTable->currentIndex();
    if (!current.isValid())
        return;
    model.removeRows(current.row(), 1);
}

void TSVorlan::on_tableClearTool_clicked()
{
    if (mayDiscardCurve(tr("Clear Table"), true) && model.rowCount() > 0)
        model.removeRows(0, model.rowCount());
}

void TSVorlan::table_setPoints(const QVector<CurvePoint> &points)
{
    if (model.rowCount() > 0)
        model.removeRows(0, model.rowCount());
    if (points.isEmpty())
        return;
    model.insertRows(0, points.size());
    for (int i = 0; i < points.size(); ++i)
        model.setPoint(i, points.at(i));
}

// --------------------------------------------------------------------- presets

void TSVorlan::on_tableExportTool_clicked()
{
    QFileDialog dialog(this, tr("Save Preset"), presetDirectory(), tr("Fan Presets (*.fancfg)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog then asks before replacing the file that is really written:
    // "keep" becomes "keep.fancfg" before its check, not after it.
    dialog.setDefaultSuffix(QStringLiteral("fancfg"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().constFirst();
    if (fileName.isEmpty())
        return;
    rememberPresetDirectory(fileName);
    if (!fileName.endsWith(QLatin1String(".fancfg"), Qt::CaseInsensitive)) {
        // A name with a suffix of its own ("curve.v2") gets no default suffix
        // from the dialog, which therefore asked about another file.
        fileName += QLatin1String(".fancfg");
        if (QFileInfo::exists(fileName) && !confirmReplace(fileName))
            return;
    }

    QString error;
    if (!PresetFile::write(fileName, model.points(), QDateTime::currentDateTime(), &error)) {
        showWarning(tr("Save Preset"), tr("File %1 is not writable: %2").arg(fileName, error));
        return;
    }
    model.setModified(false);
    showStatusMessage(tr("Preset saved to %1").arg(QDir::toNativeSeparators(fileName)));
}

bool TSVorlan::confirmReplace(const QString &fileName)
{
    QMessageBox box(
        QMessageBox::Warning, tr("Save Preset"),
        tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(fileName).fileName()),
        QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

void TSVorlan::table_loadPreset()
{
    if (!mayDiscardCurve(tr("Load Preset")))
        return;
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Load Preset"), presetDirectory(), tr("Fan Presets (*.fancfg)"));
    if (fileName.isEmpty())
        return;
    rememberPresetDirectory(fileName);
    loadPreset(fileName);
}

void TSVorlan::table_loadDefalts()
{
    if (!mayDiscardCurve(tr("Load Preset")))
        return;
    loadPreset(QStringLiteral(":/data/default.fancfg"));
}

void TSVorlan::loadPreset(const QString &path)
{
    // Whatever goes wrong, the table keeps what it holds.
    const PresetFile::ReadResult preset = PresetFile::read(path);
    switch (preset.status) {
    case PresetFile::ReadResult::Ok:
        table_setPoints(preset.points);
        // The table now holds what a file holds.
        model.setModified(false);
        showStatusMessage(path.startsWith(QLatin1Char(':'))
                              ? tr("Template loaded")
                              : tr("Preset loaded from %1").arg(QDir::toNativeSeparators(path)));
        return;
    case PresetFile::ReadResult::NotReadable:
        showWarning(tr("Load Preset"),
                    tr("Preset %1 is not readable: %2").arg(path, preset.detail));
        return;
    case PresetFile::ReadResult::NotRegularFile:
        showWarning(tr("Load Preset"), tr("Preset %1 is not a regular file").arg(path));
        return;
    case PresetFile::ReadResult::TooLarge:
        showWarning(tr("Load Preset"),
                    tr("Preset %1 is too large (over %2 KiB)")
                        .arg(path, QString::number(PresetFile::kMaxBytes / 1024)));
        return;
    case PresetFile::ReadResult::InvalidLine:
        showWarning(tr("Load Preset"), tr("Invalid line %1").arg(preset.detail));
        return;
    }
}

// ------------------------------------------------------------------- help menu

void TSVorlan::on_actionAbout_triggered()
{
    const QString text =
        tr("Vorlan2 v%1").arg(QLatin1String(kApplicationVersion)) + QStringLiteral("<br>") +
        tr("Developed by Tessel Works") + QStringLiteral("<br>") +
        QStringLiteral("<a href=\"https://www.tesselworks.com\">https://www.tesselworks.com</a>"
                       "<br><br>") +
        tr("3rd party software:") +
        QStringLiteral("<ul><li><a href=\"https://github.com/libusb/hidapi\">hidapi</a> "
                       "(BSD-style license)</li>"
                       "<li><a href=\"https://github.com/google/material-design-icons\">Material "
                       "design icons</a> (Apache License 2.0)</li></ul>");
    QMessageBox::about(this, tr("Vorlan2"), text);
}

void TSVorlan::on_actionChange_Language_triggered()
{
    // Worded in the language of the first call and kept for the process.
    static const QStringList choices{tr("Russian"), tr("English")};

    QSettings settings;
    const QString stored = settings.value(QLatin1String(SettingsKeys::kLanguage)).toString();
    const int preselected = stored == QLatin1String("en") ? 1 : 0;
    bool accepted = false;
    const QString chosen =
        QInputDialog::getItem(this, tr("Change Language"), tr("Language") + QLatin1Char(':'),
                              choices, preselected, false, &accepted);
    if (!accepted)
        return;
    const QString code = chosen == choices.at(1) ? QStringLiteral("en") : QStringLiteral("ru");
    if (stored == code)
        return;
    settings.setValue(QLatin1String(SettingsKeys::kLanguage), code);
    showWarning(tr("Change Language"),
                tr("The application's language will be changed at the next launch"));
}
