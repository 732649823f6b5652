#include "tsvorlan.h"
#include "ui_tsvorlan.h"

#include "appidentity.h"
#include "curvemessages.h"
#include "curveovershoot.h"
#include "curvepreparation.h"
#include "curvetransfers.h"
#include "portlist.h"
#include "presetactions.h"
#include "qautoclosemessagebox.h"
#include "qmaterialicon.h"
#include "serialaccessdiagnosis.h"
#include "serialportcatalog.h"
#include "settingskeys.h"
#include "splinecurve.h"
#include "splinegraph.h"
#include "statuschartpanel.h"
#include "statuspollcollector.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kNoticeTimeoutSec = 5;
// A progress text at most every 50 ms: 20 a second still reads as counting.
constexpr int kProgressMessageMs = 50;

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

bool isTransfer(FanLink::State state)
{
    return state == FanLink::S_ReadConfig || state == FanLink::S_WriteConfig ||
           state == FanLink::S_FactRst;
}
} // namespace

TSVorlan::TSVorlan(QWidget *parent)
    : QMainWindow(parent), ui(new Ui::TSVorlan), preview(nullptr), statusLabel(nullptr),
      linkLabel(nullptr), link(new FanLink(this)), progressMessages(kProgressMessageMs)
{
    ui->setupUi(this);
    connect(&progressMessages, &MessagePacer::show, this,
            [this](const QString &text) { statusBar()->showMessage(text); });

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
    openAction = loadMenu->addAction(tr("&Open"));
    openAction->setShortcut(QKeySequence::Open);
    presets = new PresetActions(&model, this);
    connect(presets, &PresetActions::flagsLoaded, this, &TSVorlan::showFlags);
    connect(presets, &PresetActions::message, this, &TSVorlan::showStatusMessage);
    connect(presets, &PresetActions::warning, this, &TSVorlan::showWarning);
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
    ports = new PortList(ui->portCombo, ui->connectButton, this);
    ui->verticalLayout_2->insertWidget(1, ports->createHint(ui->connectionPage));
    connect(ui->rescanTool, &QAbstractButton::clicked, ports, &PortList::rescan);

    ui->actionFactory_Reset->setVisible(false);
    ui->actionExit->setShortcut(QKeySequence::Quit);
    // Through close(), so that unsaved points are asked about once, there.
    connect(ui->actionExit, &QAction::triggered, this, &QWidget::close);

    connectLink();
    fanReturn = new FanReturnWatch(
        [this](const QString &port, QString *error) {
            QSerialPort::SerialPortError portError = QSerialPort::NoError;
            return openLink(port, error, &portError);
        },
        this);
    connect(fanReturn, &FanReturnWatch::message, this, &TSVorlan::showStatusMessage);
    connect(fanReturn, &FanReturnWatch::failed, this, &TSVorlan::showWarning);

    ui->stackedWidget->setCurrentIndex(P_Init);
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &TSVorlan::updateMenus);
    updateMenus(P_Init);

    linkLabel = new QLabel(this);
    linkLabel->setObjectName(QStringLiteral("linkLabel"));
    linkLabel->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(linkLabel, 0);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("temperatureLabel"));
    statusLabel->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(statusLabel, 0);
    showLinkState();

    QMetaObject::invokeMethod(ports, &PortList::rescan, Qt::QueuedConnection);
}

TSVorlan::~TSVorlan()
{
    delete preview;
    delete ui;
}

void TSVorlan::updateMenus(int page)
{
    // The port list follows the system only while it is shown.
    ports->setFollowing(page == P_Init);
    const bool linked = link->isOpen();
    ui->menuTool->setEnabled(linked);
    ui->actionStatus->setEnabled(linked);
    ui->actionConnection->setEnabled(!linked);
    ui->actionDisconnect->setEnabled(linked);
    updateTransferControls();
}

bool TSVorlan::deviceReady() const
{
    return link->isOpen() && link->state() != FanLink::S_Connecting;
}

void TSVorlan::updateTransferControls()
{
    const bool ready = deviceReady();
    const bool transferring = isTransfer(link->state());
    ui->cfgReadButton->setEnabled(ready && !transferring);
    ui->cfgWriteButton->setEnabled(ready && !transferring && !transfers->isPartial());
    ui->cfgReadButton->setToolTip(ready ? readToolTip : tr("Connect a device to read the curve"));
    ui->cfgWriteButton->setToolTip(ready ? writeToolTip
                                         : tr("Connect a device to write the curve"));
    // A preset loaded during a read would be overwritten by the rest of it;
    // one saved during a read would hold half a curve.
    ui->tableLoadTool->setEnabled(!transferring);
    ui->tableExportTool->setEnabled(!transferring);
    openAction->setEnabled(!transferring);
}

void TSVorlan::showLinkState()
{
    const FanProtocol::Identification id = link->identification();
    if (!deviceReady()) {
        setWindowTitle(tr("Vorlan2"));
        // Empty when not connected: the connection page says so, and messages
        // about a failed connection need the room.
        linkLabel->setText(link->isOpen() ? tr("Connecting to %1…").arg(link->portName())
                                          : QString());
        return;
    }
    // The identification is long; its version is what tells devices apart.
    setWindowTitle(id.versionText.isEmpty()
                       ? tr("Vorlan2 - %1").arg(link->portName())
                       : tr("Vorlan2 - %1, firmware %2").arg(link->portName(), id.versionText));
    linkLabel->setText(tr("Connected to %1").arg(link->portName()));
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
    progressMessages.cancel();
    statusBar()->showMessage(text);
}

void TSVorlan::clearStatusMessage()
{
    progressMessages.cancel();
    statusBar()->clearMessage();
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

// ---------------------------------------------------------------- device link

void TSVorlan::connectLink()
{
    // First in line: a lost link is recorded when it is lost, not once the
    // notice about it has been closed.
    pollCollector = new StatusPollCollector(link, this);
    connect(pollCollector, &StatusPollCollector::reading, ui->chartPanel,
            &StatusChartPanel::addReading);
    connect(pollCollector, &StatusPollCollector::lost, ui->chartPanel, &StatusChartPanel::addGap);
    connect(link, &FanLink::identified, this, &TSVorlan::checkFirmware);
    connect(link, &FanLink::maxSpeedRead, this,
            [this](quint32 rpm) { showSpeed(ui->maxRPMIndicator, rpm); });
    connect(link, &FanLink::currentSpeedRead, this,
            [this](quint32 rpm) { showSpeed(ui->currentRPMIndicator, rpm); });
    connect(link, &FanLink::boardStatusRead, this, &TSVorlan::showTemperature);
    connect(link, &FanLink::flagsRead, this,
            [this](int flags) { showFlags(FanProtocol::Flags(QFlag(flags))); });
    transfers = new CurveTransfers(link, &model, ui->curveTable, this);
    connect(transfers, &CurveTransfers::message, this, &TSVorlan::showStatusMessage);
    connect(transfers, &CurveTransfers::progress, &progressMessages, &MessagePacer::post);
    connect(transfers, &CurveTransfers::messageCleared, this, &TSVorlan::clearStatusMessage);
    connect(transfers, &CurveTransfers::warning, this, &TSVorlan::showWarning);
    connect(transfers, &CurveTransfers::controlsChanged, this, &TSVorlan::updateTransferControls);
    // Unsaved points were asked about before the reset.
    connect(transfers, &CurveTransfers::resetConfirmed, this,
            [this]() { QTimer::singleShot(0, this, [this]() { requestRead(false); }); });
    connect(link, &FanLink::stateChanged, this, [this] {
        updateMenus(ui->stackedWidget->currentIndex());
        showLinkState();
    });
    connect(link, &FanLink::notResponding, this, &TSVorlan::onNotResponding);
    connect(link, &FanLink::disconnected, this, &TSVorlan::onDisconnected);
}

void TSVorlan::on_connectButton_clicked()
{
    const QString portName = ports->currentPort();
    QString error;
    QSerialPort::SerialPortError portError = QSerialPort::NoError;
    fanReturn->cancel();
    if (!openLink(portName, &error, &portError))
        showConnectionFailure(portName, error, portError);
}

bool TSVorlan::openLink(const QString &portName, QString *error,
                        QSerialPort::SerialPortError *portError)
{
    if (!link->open(portName, error, portError))
        return false;
    QSettings().setValue(QLatin1String(SettingsKeys::kPort), portName);
    pollCollector->setDevice(portName);
    clearStatusMessage();
    ui->stackedWidget->setCurrentIndex(P_Status);
    return true;
}

void TSVorlan::reconnectAfterUpdate(const UpdateOrigin &before, int timeoutMs)
{
    fanReturn->start(before, timeoutMs);
}

// Why, in the words of the system, and what the user can do about it.
void TSVorlan::showConnectionFailure(const QString &portName, const QString &error,
                                     QSerialPort::SerialPortError portError)
{
    const SerialPortEntry entry = [&] {
        for (const SerialPortEntry &e : SerialPortCatalog::list())
            if (e.portName == portName)
                return e;
        return SerialPortEntry();
    }();
    const QString location =
        entry.systemLocation.isEmpty() ? QStringLiteral("/dev/") + portName : entry.systemLocation;
    const SerialAccessDiagnosis::Result why =
        SerialAccessDiagnosis::diagnose(portName, location, portError);
    showStatusMessage(tr("Connection failed: %1").arg(why.reason));
    QString text = why.reason;
    if (!why.fix.isEmpty())
        text += QStringLiteral("\n\n") + why.fix;
    if (!error.isEmpty())
        text += QStringLiteral("\n\n") + tr("The system says: %1").arg(error);
    QMessageBox box(QMessageBox::Warning, tr("Connection failed"), text, QMessageBox::Ok, this);
    // The port's name and the system's words are outside text; the fix is
    // to be copied into a terminal.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

void TSVorlan::on_actionConnection_triggered()
{
    ui->stackedWidget->setCurrentIndex(P_Init);
}

void TSVorlan::on_actionDisconnect_triggered()
{
    if (refuseWhileWriting(plainText(ui->actionDisconnect)))
        return;
    link->close();
    StatusSeries::Poll gap;
    gap.msecs = QDateTime::currentMSecsSinceEpoch();
    gap.kind = StatusSeries::Disconnected;
    gap.device = link->portName();
    ui->chartPanel->addGap(gap);
    clearDeviceReadings();
    ui->stackedWidget->setCurrentIndex(P_Init);
    showStatusMessage(tr("Disconnected"));
}

// Readings of a device that is gone must not pass for current ones.
void TSVorlan::clearDeviceReadings()
{
    statusLabel->clear();
    ui->maxRPMIndicator->display(0);
    ui->currentRPMIndicator->display(0);
    ui->rpmProgress->setValue(0);
    ui->devinfoLabel->setText(tr("Not connected"));
    transfers->forgetReset();
    updateMenus(ui->stackedWidget->currentIndex());
    showLinkState();
}

void TSVorlan::on_actionStatus_triggered()
{
    if (refuseWhileWriting(plainText(ui->actionStatus)))
        return;
    ui->stackedWidget->setCurrentIndex(P_Status);
    if (link->state() == FanLink::S_Connecting)
        return;
    link->startPolling();
}

void TSVorlan::on_actionFirmware_Upgrade_triggered()
{
    if (refuseWhileWriting(plainText(ui->actionFirmware_Upgrade)))
        return;
    // A rig under test loses its tachometer signal the moment the fan enters
    // its bootloader: say so before it happens.
    const auto answer = QMessageBox::question(
        this, plainText(ui->actionFirmware_Upgrade),
        tr("During the update the fan stops working as a fan: it sends no tachometer signal "
           "until the update ends and the new firmware is started.") +
            QStringLiteral("<br><br>") + tr("Start the firmware update now?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes)
        return;
    startFirmwareUpgrade();
}

void TSVorlan::startFirmwareUpgrade()
{
    origin.port = link->portName();
    origin.serialNumber.clear();
    for (const SerialPortEntry &entry : SerialPortCatalog::list()) {
        if (entry.portName == origin.port)
            origin.serialNumber = entry.serialNumber;
    }
    origin.firmware = link->identification().versionText;
    link->enterBootloader();
    nextMode = RM_Updater;
    // exit(), not quit(): Qt 6's quit() first closes every window, which
    // would run their close handlers on the way out; Qt 5 does not.
    QCoreApplication::exit(0);
}

void TSVorlan::checkFirmware(const FanProtocol::Identification &id)
{
    ui->devinfoLabel->setText(id.text);
    fanReturn->identified(id.versionText);
    switch (FanLink::firmwareVerdict(id.version)) {
    case FanLink::FirmwareVerdict::TooOld: {
        const QString text =
            tr("The device firmware %1 is too old, this utility cannot work with it!")
                .arg(id.versionText) +
            QStringLiteral("<br>") + tr("Please update the device firmware.") +
            QStringLiteral("<br>") + tr("Launch the firmware upgrade utility now?") +
            QStringLiteral("<br>") + tr("No closes the program.");
        const auto answer = QMessageBox::question(this, tr("Device Firmware"), text,
                                                  QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            startFirmwareUpgrade();
        } else {
            nextMode = RM_Exit;
            QCoreApplication::exit(0);
        }
        return;
    }
    case FanLink::FirmwareVerdict::UpdateOffered: {
        const auto answer = QMessageBox::question(
            this, tr("Device Firmware"),
            tr("A firmware update is available. It is strongly recommended to apply the "
               "firmware update. Update the firmware now?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            startFirmwareUpgrade();
        break;
    }
    case FanLink::FirmwareVerdict::FactoryResetAvailable:
        ui->actionFactory_Reset->setVisible(true);
        break;
    case FanLink::FirmwareVerdict::NoVersion:
    case FanLink::FirmwareVerdict::Supported:
        break;
    }
    showLinkState();
    // Gone when the user chose the update above.
    if (link->state() == FanLink::S_Idle)
        on_actionStatus_triggered();
}

void TSVorlan::showTemperature(const FanProtocol::BoardStatus &status)
{
    statusLabel->setText(QStringLiteral("%1℃, %2V")
                             .arg(status.degrees)
                             .arg(QLocale().toString(status.millivolts / 1000.0, 'g', 2)));
}

void TSVorlan::showSpeed(QLCDNumber *indicator, quint32 rpm)
{
    indicator->display(static_cast<double>(rpm));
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

// A fan just back from its bootloader may still be starting: it is tried
// again, without a word, until the wait for it ends.
bool TSVorlan::retryReturnedFan()
{
    if (!fanReturn->lookAgain())
        return false;
    clearDeviceReadings();
    ui->stackedWidget->setCurrentIndex(P_Init);
    return true;
}

void TSVorlan::onNotResponding(bool curveIncomplete)
{
    if (retryReturnedFan())
        return;
    clearDeviceReadings();
    ui->stackedWidget->setCurrentIndex(P_Init);
    showLinkLost(curveIncomplete);
    QString text = tr("The device is not responding");
    if (curveIncomplete)
        text += QLatin1Char('\n') + incompleteCurveText();
    QAutoCloseMessageBox::warning(kNoticeTimeoutSec, this, tr("Vorlan2"), text, QMessageBox::Ok,
                                  QMessageBox::NoButton);
}

void TSVorlan::onDisconnected(bool curveIncomplete)
{
    if (retryReturnedFan())
        return;
    clearDeviceReadings();
    ui->stackedWidget->setCurrentIndex(P_Init);
    QString text = tr("Device disconnected");
    if (curveIncomplete)
        text += QStringLiteral(" - ") + incompleteCurveText();
    showStatusMessage(text);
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
        clearStatusMessage();
}

// A write or a factory reset that is left half done leaves the device with a
// partial curve (or in the middle of an erase), so nothing else may take the
// link over while one runs: a page switch would start polling or a read.
bool TSVorlan::refuseWhileWriting(const QString &title)
{
    if (!link->isBusyWriting())
        return false;
    QAutoCloseMessageBox::warning(kNoticeTimeoutSec, this, title,
                                  tr("The device is busy. Please wait"), QMessageBox::Ok,
                                  QMessageBox::NoButton);
    return true;
}

// ------------------------------------------------------ configuration transfers

void TSVorlan::showFlags(FanProtocol::Flags flags)
{
    ui->cfgPolCheck->setChecked(flags.testFlag(FanProtocol::Flag::ReversePolarity));
    ui->cfgManualCheck->setChecked(flags.testFlag(FanProtocol::Flag::ManualOverride));
}

FanProtocol::Flags TSVorlan::shownFlags() const
{
    FanProtocol::Flags flags;
    flags.setFlag(FanProtocol::Flag::ReversePolarity, ui->cfgPolCheck->isChecked());
    flags.setFlag(FanProtocol::Flag::ManualOverride, ui->cfgManualCheck->isChecked());
    return flags;
}

void TSVorlan::on_actionConfig_triggered()
{
    if (ui->stackedWidget->currentIndex() == P_Config ||
        refuseWhileWriting(plainText(ui->actionConfig)))
        return;
    link->stopPolling();
    // Without a device the page is for preparing a curve; with unsaved points
    // the user may keep them and read later.
    const bool read = deviceReady() && mayDiscardCurve(plainText(ui->actionConfig));
    ui->stackedWidget->setCurrentIndex(P_Config);
    if (read)
        readConfig();
}

void TSVorlan::readConfig()
{
    transfers->read();
}

void TSVorlan::on_cfgReadButton_clicked()
{
    transfers->forgetReset();
    requestRead(true);
}

void TSVorlan::requestRead(bool askFirst)
{
    if (link->state() == FanLink::S_Idle) {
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
    if (link->state() == FanLink::S_Idle) {
        if (!overshootAccepted())
            return;
        transfers->write(sortedPoints, segments, int(shownFlags()));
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
    transfers->factoryReset();
}

// ------------------------------------------------------------ curve preparation

bool TSVorlan::prepareCurve()
{
    const PreparedCurve prepared = ::prepareCurve(model.points());
    sortedPoints = prepared.sorted;
    segments = prepared.segments;
    if (prepared.error == PreparedCurve::Error::None)
        return true;
    showWarning(tr("Invalid Data"), CurveMessages::refusal(prepared, CurveMessages::Origin::Table));
    return false;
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

// --------------------------------------------------------------------- presets

void TSVorlan::on_tableExportTool_clicked()
{
    presets->save(shownFlags());
}

void TSVorlan::table_loadPreset()
{
    if (mayDiscardCurve(tr("Load Preset")))
        presets->open();
}

void TSVorlan::table_loadDefalts()
{
    if (mayDiscardCurve(tr("Load Preset")))
        presets->openTemplate();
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
