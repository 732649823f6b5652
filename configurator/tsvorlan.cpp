#include "tsvorlan.h"
#include "ui_tsvorlan.h"

#include "curvepreparation.h"
#include "appidentity.h"
#include "curvemessages.h"
#include "curveovershoot.h"
#include "fanprotocol.h"
#include "messagepacer.h"
#include "presetfile.h"
#include "qautoclosemessagebox.h"
#include "qmaterialicon.h"
#include "serialaccessdiagnosis.h"
#include "serialportcatalog.h"
#include "splinecurve.h"
#include "splinegraph.h"
#include "statuschartpanel.h"
#include "statuspollcollector.h"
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
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kNoticeTimeoutSec = 5;
// How often a fan coming back from its bootloader is looked for.
constexpr int kReturnLookMs = 250;
constexpr int kTableRepaintDelayMs = 100;
// A progress text at most every 50 ms: 20 a second still reads as counting.
constexpr int kProgressMessageMs = 50;
// Devices plugged in or out show up in the port list within about a second.
constexpr int kPortRescanMs = 800;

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

bool isTransfer(FanLink::State state)
{
    return state == FanLink::S_ReadConfig || state == FanLink::S_WriteConfig ||
           state == FanLink::S_FactRst;
}
} // namespace

TSVorlan::TSVorlan(QWidget *parent)
    : QMainWindow(parent), nextMode(0), ui(new Ui::TSVorlan), preview(nullptr),
      statusLabel(nullptr), linkLabel(nullptr), portHint(nullptr), link(new FanLink(this)),
      progressMessages(kProgressMessageMs)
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
    portHint = new QLabel(ui->connectionPage);
    portHint->setObjectName(QStringLiteral("portHintLabel"));
    portHint->setWordWrap(true);
    portHint->setText(tr("No serial port found. Plug in the fan emulator: it appears here by "
                         "itself. On Linux the port is /dev/ttyACM0 or similar."));
    portHint->hide();
    ui->verticalLayout_2->insertWidget(1, portHint);
    portRescan.setInterval(kPortRescanMs);
    connect(&portRescan, &QTimer::timeout, this, &TSVorlan::refreshPorts);

    ui->actionFactory_Reset->setVisible(false);
    ui->actionExit->setShortcut(QKeySequence::Quit);
    // Through close(), so that unsaved points are asked about once, there.
    connect(ui->actionExit, &QAction::triggered, this, &QWidget::close);

    connectLink();
    returnTimer.setSingleShot(true);
    connect(&returnTimer, &QTimer::timeout, this, &TSVorlan::lookForReturnedFan);

    ui->stackedWidget->setCurrentIndex(P_Init);
    connect(ui->stackedWidget, &QStackedWidget::currentChanged, this, &TSVorlan::updateMenus);
    updateMenus(P_Init);

    tableRepaint.setSingleShot(true);
    tableRepaint.setInterval(kTableRepaintDelayMs);
    connect(&tableRepaint, &QTimer::timeout, this, &TSVorlan::repaintTableNow);

    linkLabel = new QLabel(this);
    linkLabel->setObjectName(QStringLiteral("linkLabel"));
    linkLabel->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(linkLabel, 0);
    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("temperatureLabel"));
    statusLabel->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(statusLabel, 0);
    showLinkState();

    QMetaObject::invokeMethod(this, "on_rescanTool_clicked", Qt::QueuedConnection);
}

TSVorlan::~TSVorlan()
{
    delete preview;
    delete ui;
}

void TSVorlan::updateMenus(int page)
{
    // The port list follows the system only while it is shown.
    if (page == P_Init)
        portRescan.start();
    else
        portRescan.stop();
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
    ui->cfgWriteButton->setEnabled(ready && !transferring && !partialCurve);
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
    portPresence = SerialPortCatalog::presence();
    listPorts(SerialPortCatalog::list(), true);
}

void TSVorlan::refreshPorts()
{
    // A full list costs tens of milliseconds of CPU: taken only when a tty
    // came or went since the last one.
    const QByteArray presence = SerialPortCatalog::presence();
    if (!presence.isEmpty() && presence == portPresence)
        return;
    const QList<SerialPortEntry> entries = SerialPortCatalog::list();
    QStringList names;
    for (const SerialPortEntry &entry : entries)
        names << entry.portName;
    // A port may show in the system a moment before it lists: after a
    // change the list is taken again until it repeats itself.
    const bool settled = names == listedPorts;
    portPresence = settled ? presence : QByteArray();
    // Rebuilt only when a port came or went: the user may have the list open.
    if (!settled)
        listPorts(entries, false);
}

// The port's own name stays the entry's text, so that it can be typed to
// and matched; description and serial number follow it and fill the tool tip.
void TSVorlan::listPorts(const QList<SerialPortEntry> &entries, bool preselect)
{
    const QString previous = ui->portCombo->currentData().toString();
    ui->portCombo->clear();
    listedPorts.clear();
    for (const SerialPortEntry &entry : entries) {
        QString text = entry.portName;
        if (!entry.description.isEmpty())
            text += QStringLiteral(" - ") + entry.description;
        if (!entry.serialNumber.isEmpty())
            text += QStringLiteral(" (%1)").arg(entry.serialNumber);
        ui->portCombo->addItem(text, entry.portName);
        QStringList tip{entry.systemLocation};
        if (!entry.description.isEmpty())
            tip << entry.description;
        if (!entry.manufacturer.isEmpty())
            tip << entry.manufacturer;
        if (!entry.serialNumber.isEmpty())
            tip << tr("Serial number %1").arg(entry.serialNumber);
        ui->portCombo->setItemData(ui->portCombo->count() - 1, tip.join(QLatin1Char('\n')),
                                   Qt::ToolTipRole);
        listedPorts << entry.portName;
    }
    // A port the user picked stays picked while it is there.
    QString chosen = preselect ? QString() : previous;
    if (!listedPorts.contains(chosen))
        chosen = SerialPortCatalog::preselect(
            entries, QSettings().value(QLatin1String(SettingsKeys::kPort)).toString());
    ui->portCombo->setCurrentIndex(qMax(0, int(listedPorts.indexOf(chosen))));
    ui->connectButton->setEnabled(!entries.isEmpty());
    portHint->setVisible(entries.isEmpty());
}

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
    connect(link, &FanLink::flagsRead, this, &TSVorlan::showFlags);
    connect(link, &FanLink::readStarted, this, &TSVorlan::onReadStarted);
    connect(link, &FanLink::readProgress, this, &TSVorlan::onRecordRead);
    connect(link, &FanLink::curveRead, this, &TSVorlan::onCurveRead);
    connect(link, &FanLink::readFailed, this, &TSVorlan::onReadFailed);
    connect(link, &FanLink::writeProgress, this, [this](int done, int total) {
        showTransferProgress(tr("Writing curve… %1/%2").arg(done).arg(total));
    });
    connect(link, &FanLink::curveWritten, this, &TSVorlan::onCurveWritten);
    connect(link, &FanLink::stateChanged, this, [this] {
        updateMenus(ui->stackedWidget->currentIndex());
        showLinkState();
    });
    connect(link, &FanLink::factoryResetFinished, this, &TSVorlan::onFactoryResetFinished);
    connect(link, &FanLink::notResponding, this, &TSVorlan::onNotResponding);
    connect(link, &FanLink::disconnected, this, &TSVorlan::onDisconnected);
}

void TSVorlan::on_connectButton_clicked()
{
    const QString portName = ui->portCombo->currentData().toString();
    QString error;
    QSerialPort::SerialPortError portError = QSerialPort::NoError;
    // The user's own choice ends a wait for a fan coming back.
    awaitingReturn = false;
    returnTimer.stop();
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
    returning = before;
    returnTimeoutMs = timeoutMs;
    awaitingReturn = true;
    returnClock.start();
    showStatusMessage(tr("Waiting for the fan on %1…").arg(before.port));
    returnTimer.start(0);
}

QString TSVorlan::returnedPort() const
{
    for (const SerialPortEntry &entry : SerialPortCatalog::list()) {
        // Another device may have taken the old name meanwhile.
        if (returning.serialNumber.isEmpty() ? entry.portName == returning.port
                                             : entry.serialNumber == returning.serialNumber)
            return entry.portName;
    }
    return QString();
}

// Every kReturnLookMs until the port is back and opens; the identification
// that follows shows the new version (checkFirmware).
void TSVorlan::lookForReturnedFan()
{
    if (!awaitingReturn)
        return;
    const QString port = returnedPort();
    QString error;
    QSerialPort::SerialPortError portError = QSerialPort::NoError;
    if (!port.isEmpty() && openLink(port, &error, &portError)) {
        showStatusMessage(tr("Waiting for the fan on %1…").arg(port));
        return;
    }
    if (returnClock.elapsed() < returnTimeoutMs) {
        returnTimer.start(kReturnLookMs);
        return;
    }
    awaitingReturn = false;
    showStatusMessage(tr("The fan did not come back on %1").arg(returning.port));
    QString text =
        tr("The fan did not come back on %1 within %2 seconds after its new firmware was started.")
            .arg(returning.port)
            .arg(returnTimeoutMs / 1000);
    if (!error.isEmpty())
        text += QLatin1Char(' ') + tr("The last attempt to open it said: %1").arg(error);
    text += QStringLiteral("\n\n") +
            tr("Check its USB cable and plug it in again, then choose its port and press Connect. "
               "If it stays in its bootloader, start the updater again with \"%1 --dfu\".")
                .arg(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    showWarning(tr("Firmware Update"), text);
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
    afterReset = false;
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
    nextMode = 2;
    // exit(), not quit(): Qt 6's quit() first closes every window, which
    // would run their close handlers on the way out; Qt 5 does not.
    QCoreApplication::exit(0);
}

void TSVorlan::checkFirmware(const FanProtocol::Identification &id)
{
    ui->devinfoLabel->setText(id.text);
    if (awaitingReturn) {
        // Back from the update: what it changed, at a glance.
        awaitingReturn = false;
        const QString unknown = tr("unknown");
        showStatusMessage(tr("Firmware %1 → %2")
                              .arg(returning.firmware.isEmpty() ? unknown : returning.firmware,
                                   id.versionText.isEmpty() ? unknown : id.versionText));
    }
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
            nextMode = 0;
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
    if (!awaitingReturn)
        return false;
    if (returnClock.elapsed() >= returnTimeoutMs) {
        awaitingReturn = false;
        return false;
    }
    clearDeviceReadings();
    ui->stackedWidget->setCurrentIndex(P_Init);
    returnTimer.start(kReturnLookMs);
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

void TSVorlan::showFlags(int flags)
{
    ui->cfgPolCheck->setChecked(flags & 1);
    ui->cfgManualCheck->setChecked(flags & 2);
}

int TSVorlan::shownFlags() const
{
    return (ui->cfgPolCheck->isChecked() ? 1 : 0) | (ui->cfgManualCheck->isChecked() ? 2 : 0);
}

// After a factory reset its result stays in view during the read that follows.
QString TSVorlan::transferText(const QString &text) const
{
    if (!afterReset)
        return text;
    const QString reset = tr("Factory reset has been performed.");
    return text.isEmpty() ? reset : reset + QLatin1Char(' ') + text;
}

void TSVorlan::showTransferMessage(const QString &text)
{
    showStatusMessage(transferText(text));
}

void TSVorlan::showTransferProgress(const QString &text)
{
    progressMessages.post(transferText(text));
}

void TSVorlan::onReadStarted()
{
    if (model.rowCount() > 0)
        model.removeRows(0, model.rowCount());
    // From here the table shows the device's curve, not the user's work.
    model.setModified(false);
    showTransferProgress(tr("Reading curve… %1/%2").arg(0).arg(FanProtocol::kMaxRecords));
}

void TSVorlan::onRecordRead(int received, const CurvePoint &point)
{
    deferTableRepaint();
    const int row = model.rowCount();
    model.insertRows(row, 1);
    model.setPoint(row, point);
    model.setModified(false);
    showTransferProgress(tr("Reading curve… %1/%2").arg(received).arg(FanProtocol::kMaxRecords));
}

void TSVorlan::onCurveRead()
{
    repaintTableNow();
    showTransferMessage(tr("Config read"));
    afterReset = false;
    // The table holds the device's whole curve again.
    partialCurve = false;
    model.setModified(false);
    updateTransferControls();
}

void TSVorlan::onReadFailed()
{
    // The table holds part of the device's curve, which must not be written
    // back as if it were all of it, until a read completes.
    afterReset = false;
    partialCurve = true;
    updateTransferControls();
    clearStatusMessage();
    showWarning(tr("Read Config"), tr("Device does not respond - invalid data received"));
}

void TSVorlan::onCurveWritten()
{
    // Edited while the write ran, the table holds more than the device does.
    if (model.revision() == writtenRevision)
        model.setModified(false);
    showStatusMessage(tr("Config written"));
}

void TSVorlan::onFactoryResetFinished(bool confirmed)
{
    if (!confirmed) {
        showWarning(tr("Factory Reset"), tr("The device did not confirm the factory reset"));
        return;
    }
    afterReset = true;
    showTransferMessage(QString());
    // Unsaved points were asked about before the reset.
    QTimer::singleShot(0, this, [this]() { requestRead(false); });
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
    link->readCurve();
}

void TSVorlan::on_cfgReadButton_clicked()
{
    afterReset = false;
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
        afterReset = false;
        writtenRevision = model.revision();
        if (link->writeCurve(sortedPoints, segments, shownFlags()))
            showTransferProgress(tr("Writing curve… %1/%2").arg(0).arg(segments.size()));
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
    afterReset = false;
    link->factoryReset();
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
    // The flags go with the curve, so a preset written to a device later (by
    // the window or the command-line tool) sets the same polarity and override.
    if (!PresetFile::write(fileName, model.points(), shownFlags(), QDateTime::currentDateTime(),
                           &error)) {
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
        // Older presets have no flags line: the check boxes stay as they are.
        if (preset.flags >= 0)
            showFlags(preset.flags);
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
