#include "tsvorlan.h"
#include "ui_tsvorlan.h"

#include "curvepreparation.h"
#include "appidentity.h"
#include "fanprotocol.h"
#include "presetfile.h"
#include "qautoclosemessagebox.h"
#include "qmaterialicon.h"
#include "serialportsettings.h"
#include "splinecurve.h"
#include "splinegraph.h"
#include "settingskeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace {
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
} // namespace

TSVorlan::TSVorlan(QWidget *parent)
    : QMainWindow(parent), nextMode(0), ui(new Ui::TSVorlan), preview(nullptr),
      statusLabel(nullptr), link(new FanLink(this))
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
    QAction *openAction = loadMenu->addAction(tr("Open"));
    openAction->setShortcut(QKeySequence());
    connect(openAction, &QAction::triggered, this, &TSVorlan::table_loadPreset);
    QAction *templateAction = loadMenu->addAction(tr("Template"));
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

    ui->actionFactory_Reset->setVisible(false);
    connect(ui->actionExit, &QAction::triggered, qApp, &QCoreApplication::quit);

    connectLink();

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
    const bool linked = page != P_Init;
    ui->menuView->setEnabled(linked);
    ui->menuTool->setEnabled(linked);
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

void TSVorlan::connectLink()
{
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
    connect(link, &FanLink::curveWritten, this,
            [this] { showStatusMessage(tr("Config written")); });
    connect(link, &FanLink::factoryResetFinished, this, &TSVorlan::onFactoryResetFinished);
    connect(link, &FanLink::notResponding, this, &TSVorlan::onNotResponding);
    connect(link, &FanLink::disconnected, this, &TSVorlan::onDisconnected);
}

void TSVorlan::on_connectButton_clicked()
{
    const QString portName = ui->portCombo->currentText();
    if (!link->open(portName)) {
        showStatusMessage(tr("Connection failed"));
        return;
    }
    QSettings().setValue(QLatin1String(SettingsKeys::kPort), portName);
    ui->stackedWidget->setCurrentIndex(P_Status);
}

void TSVorlan::on_actionStatus_triggered()
{
    if (refuseWhileWriting(ui->actionStatus->text()))
        return;
    ui->stackedWidget->setCurrentIndex(P_Status);
    if (link->state() == FanLink::S_Connecting)
        return;
    link->startPolling();
}

void TSVorlan::on_actionFirmware_Upgrade_triggered()
{
    if (refuseWhileWriting(ui->actionFirmware_Upgrade->text()))
        return;
    link->enterBootloader();
    nextMode = 2;
    QCoreApplication::quit();
}

void TSVorlan::checkFirmware(const FanProtocol::Identification &id)
{
    ui->devinfoLabel->setText(id.text);
    switch (FanLink::firmwareVerdict(id.version)) {
    case FanLink::FirmwareVerdict::TooOld: {
        const QString text =
            tr("The device firmware %1 is too old, this utility cannot work with it!")
                .arg(id.versionText) +
            QStringLiteral("<br>") + tr("Please update the device firmware.") +
            QStringLiteral("<br>") + tr("Launch the firware upgrade utility now?");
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
    case FanLink::FirmwareVerdict::UpdateOffered: {
        const auto answer = QMessageBox::question(
            this, tr("Device Firmware"),
            tr("A firmware update is available. It is strongly recommended to apply the "
               "firmware update. Update the firmware now?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            on_actionFirmware_Upgrade_triggered();
        break;
    }
    case FanLink::FirmwareVerdict::FactoryResetAvailable:
        ui->actionFactory_Reset->setVisible(true);
        break;
    case FanLink::FirmwareVerdict::NoVersion:
    case FanLink::FirmwareVerdict::Supported:
        break;
    }
    // Gone when the user chose the update above.
    if (link->state() == FanLink::S_Idle)
        on_actionStatus_triggered();
}

void TSVorlan::showTemperature(const FanProtocol::BoardStatus &status)
{
    statusLabel->setText(
        QStringLiteral("%1℃, %2V").arg(status.degrees).arg(status.millivolts / 1000.0, 0, 'g', 2));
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

void TSVorlan::onNotResponding(bool curveIncomplete)
{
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
    ui->stackedWidget->setCurrentIndex(P_Init);
    showLinkLost(curveIncomplete);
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

void TSVorlan::onReadStarted()
{
    if (model.rowCount() > 0)
        model.removeRows(0, model.rowCount());
}

void TSVorlan::onRecordRead(int received, const CurvePoint &point)
{
    Q_UNUSED(received)
    deferTableRepaint();
    const int row = model.rowCount();
    model.insertRows(row, 1);
    model.setPoint(row, point);
}

void TSVorlan::onCurveRead()
{
    repaintTableNow();
    showStatusMessage(tr("Config read"));
    // The table holds the device's whole curve again.
    ui->cfgWriteButton->setEnabled(true);
}

void TSVorlan::onReadFailed()
{
    // The table holds part of the device's curve, which must not be written
    // back as if it were all of it, until a read completes.
    ui->cfgWriteButton->setEnabled(false);
    showWarning(tr("Read Config"), tr("Device does not respond - invalid data received"));
}

void TSVorlan::onFactoryResetFinished(bool confirmed)
{
    if (!confirmed) {
        showWarning(tr("Factory Reset"), tr("The device did not confirm the factory reset"));
        return;
    }
    showStatusMessage(tr("Factory reset has been performed."));
    QMetaObject::invokeMethod(this, "on_cfgReadButton_clicked", Qt::QueuedConnection);
}

void TSVorlan::on_actionConfig_triggered()
{
    if (ui->stackedWidget->currentIndex() == P_Config ||
        refuseWhileWriting(ui->actionConfig->text()))
        return;
    link->stopPolling();
    ui->stackedWidget->setCurrentIndex(P_Config);
    link->readCurve();
}

void TSVorlan::on_cfgReadButton_clicked()
{
    if (link->state() == FanLink::S_Idle) {
        link->readCurve();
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
        const int flags =
            (ui->cfgPolCheck->isChecked() ? 1 : 0) | (ui->cfgManualCheck->isChecked() ? 2 : 0);
        link->writeCurve(sortedPoints, segments, flags);
        return;
    }
    QAutoCloseMessageBox::warning(kNoticeTimeoutSec, this, tr("Write Config"),
                                  tr("The device is busy. Please wait"), QMessageBox::Ok,
                                  QMessageBox::NoButton);
}

void TSVorlan::on_actionFactory_Reset_triggered()
{
    if (refuseWhileWriting(ui->actionFactory_Reset->text()))
        return;
    const auto answer = QMessageBox::question(
        this, tr("Factory Reset"),
        tr("Perform a factory reset?\nThis will erase all the device configuration and restore "
           "the factory defaults."),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    link->factoryReset();
}

// ------------------------------------------------------------ curve preparation

bool TSVorlan::prepareCurve()
{
    const PreparedCurve prepared = ::prepareCurve(model.points());
    sortedPoints = prepared.sorted;
    segments = prepared.segments;
    switch (prepared.error) {
    case PreparedCurve::None:
        return true;
    case PreparedCurve::TooFewPoints:
        showWarning(tr("Invalid Data"), tr("Please specify at least 2 points"));
        break;
    case PreparedCurve::DuplicateDuty:
        showWarning(tr("Invalid Data"), tr("Duplicate duty value %1").arg(prepared.duplicateDuty));
        break;
    case PreparedCurve::SplineFailed:
        showWarning(tr("Invalid Data"),
                    tr("The data in the table is invalid. %1").arg(prepared.splineError));
        break;
    case PreparedCurve::TooManyPoints:
        showWarning(tr("Invalid Data"), tr("Too many points"));
        break;
    }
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
    model.insertRows(model.rowCount(), 1);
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
    if (model.rowCount() > 0)
        model.removeRows(0, model.rowCount());
}

void TSVorlan::table_setPoints(const QVector<CurvePoint> &points)
{
    on_tableClearTool_clicked();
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
    if (!PresetFile::write(fileName, model.points(), QDateTime::currentDateTime(), &error))
        showWarning(tr("Save Preset"), tr("File %1 is not writable: %2").arg(fileName, error));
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
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Load Preset"), presetDirectory(), tr("Fan Presets (*.fancfg)"));
    if (fileName.isEmpty())
        return;
    rememberPresetDirectory(fileName);
    loadPreset(fileName);
}

void TSVorlan::table_loadDefalts()
{
    loadPreset(QStringLiteral(":/data/default.fancfg"));
}

void TSVorlan::loadPreset(const QString &path)
{
    // Whatever goes wrong, the table keeps what it holds.
    const PresetFile::ReadResult preset = PresetFile::read(path);
    switch (preset.status) {
    case PresetFile::ReadResult::Ok:
        table_setPoints(preset.points);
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
