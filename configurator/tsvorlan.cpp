#include "tsvorlan.h"
#include "ui_tsvorlan.h"

#include "curvevalidation.h"
#include "appidentity.h"
#include "fanprotocol.h"
#include "presetformat.h"
#include "qautoclosemessagebox.h"
#include "qmaterialicon.h"
#include "serialportsettings.h"
#include "splinecurve.h"
#include "splinegraph.h"
#include "settingskeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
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

// Six decimals on the wire. A value that rounds to zero goes out as
// "0.000000", never "-0.000000": the firmware parses a sign before it knows
// the magnitude.
QByteArray formatCoefficient(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 6);
    if (text == "-0.000000")
        text = "0.000000";
    return text;
}

QByteArray recordIndex(int index)
{
    return QByteArray::number(index, 16).rightJustified(2, '0');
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
    QAction *openAction = loadMenu->addAction(tr("Open"));
    openAction->setShortcut(QKeySequence());
    connect(openAction, &QAction::triggered, this, &TSVorlan::table_loadPreset);
    QAction *templateAction = loadMenu->addAction(tr("Template"));
    templateAction->setShortcut(QKeySequence());
    connect(templateAction, &QAction::triggered, this, &TSVorlan::table_loadDefalts);
    ui->tableLoadTool->setMenu(loadMenu);
    ui->tableLoadTool->setPopupMode(QToolButton::InstantPopup);

    ui->rpmProgress->setRange(0, 100);
    ui->rpmProgress->setValue(0);

    ui->curveTable->setModel(&model);
    ui->curveTable->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->curveTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->curveTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui->curveTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    ui->actionFactory_Reset->setVisible(false);
    connect(ui->actionExit, &QAction::triggered, qApp, &QCoreApplication::quit);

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
    sendCommand("D");
    nextMode = 2;
    QCoreApplication::quit();
}

void TSVorlan::poll_timeout()
{
    if (!serialPort.isOpen() || ui->stackedWidget->currentIndex() != P_Status)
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

    if (state == S_Connecting) {
        if (c == 'A' || c == 'k')
            return;
    } else if (c == lastCommand) {
        replyTimer.stop();
    }

    switch (c) {
    case 'A':
        if (state == S_WriteConfig) {
            state = S_Idle;
            showStatusMessage(tr("Config written"));
        }
        break;
    case 'E':
        handleFactoryReset(line);
        break;
    case 'I':
        checkFirmware(payload);
        break;
    case 'K':
        if (state == S_WriteConfig)
            sendNextSegment();
        break;
    case 'L':
        handleFlags(payload);
        break;
    case 'R':
        ui->maxRPMIndicator->display(static_cast<double>(payload.toUInt()));
        updateSpeedBar();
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
            handleRecord(line);
        break;
    case 'r':
        ui->currentRPMIndicator->display(static_cast<double>(payload.toUInt()));
        updateSpeedBar();
        if (state == S_ReadStatus)
            state = S_Idle;
        break;
    case 't':
        showTemperature(payload);
        break;
    default:
        break;
    }
}

void TSVorlan::checkFirmware(const QByteArray &payload)
{
    ui->devinfoLabel->setText(QString::fromLatin1(payload));
    static const QRegularExpression versionPattern(QStringLiteral("(\\d)\\.(\\d)Z"));
    const QRegularExpressionMatch match = versionPattern.match(ui->devinfoLabel->text());
    if (match.hasMatch()) {
        replyTimer.stop();
        firmwareVersion = QVersionNumber(match.captured(1).toInt(), match.captured(2).toInt());
        if (firmwareVersion < QVersionNumber(2, 0)) {
            const QString text = tr("The device firmware %1 is too old, this utility cannot work "
                                    "with it!")
                                     .arg(match.captured(0)) +
                                 QStringLiteral("<br>") + tr("Please update the device firmware.") +
                                 QStringLiteral("<br>") +
                                 tr("Launch the firware upgrade utility now?");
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
        on_actionStatus_triggered();
    }
}

void TSVorlan::showTemperature(const QByteArray &payload)
{
    const QList<QByteArray> parts = payload.split(',');
    QList<QByteArray> values;
    for (const QByteArray &part : parts) {
        if (!part.isEmpty())
            values.append(part);
    }
    if (values.size() != 2)
        return;
    statusLabel->setText(QStringLiteral("%1℃, %2V")
                             .arg(values.at(0).toUInt())
                             .arg(values.at(1).toUInt() / 1000.0, 0, 'g', 2));
}

void TSVorlan::updateSpeedBar()
{
    const double max = ui->maxRPMIndicator->value();
    const double cur = ui->currentRPMIndicator->value();
    if (std::fabs(max) <= 1e-12)
        ui->rpmProgress->setValue(0);
    else
        ui->rpmProgress->setValue(qRound(cur * 100 / max));
}

void TSVorlan::onReplyTimeout()
{
    // The link is dropped before the notice goes up: while the notice counts
    // down, the poll timer must not send to the silent device again and stack
    // a second notice on the first.
    serialPort.close();
    ui->stackedWidget->setCurrentIndex(P_Init);
    QAutoCloseMessageBox::warning(kNoticeTimeoutSec, this, tr("Vorlan2"),
                                  tr("The device is not responding"), QMessageBox::Ok,
                                  QMessageBox::NoButton);
}

void TSVorlan::handle_error(QSerialPort::SerialPortError error)
{
    if (!isFatalPortError(error) || !serialPort.isOpen())
        return;
    serialPort.close();
    pollTimer.stop();
    // The reply awaited from the vanished device will not come either; left
    // running, the timer would follow the quiet drop with a "not responding"
    // notice half a second later.
    replyTimer.stop();
    ui->stackedWidget->setCurrentIndex(P_Init);
}

// ------------------------------------------------------ configuration transfers

void TSVorlan::handleFlags(const QByteArray &payload)
{
    const uint flags = payload.toUInt() & 0xFFu;
    ui->cfgPolCheck->setChecked(flags & 1u);
    ui->cfgManualCheck->setChecked(flags & 2u);
    if (state == S_WriteConfig) {
        replyTimer.setInterval(kSlowReplyTimeoutMs);
        sendCommand("W");
    } else if (state == S_ReadConfig) {
        transferIndex = -1;
        if (model.rowCount() > 0)
            model.removeRows(0, model.rowCount());
        requestNextPoint();
    }
}

void TSVorlan::handleRecord(const QByteArray &line)
{
    if (line.size() <= 2 || line.mid(1, 2) == "xx") {
        repaintTableNow();
        showStatusMessage(tr("Config read"));
        state = S_Idle;
        return;
    }
    const QStringList parts =
        QString::fromLatin1(line.mid(1)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    bool indexOk = false;
    // An index that does not parse must not pass for record 0.
    const int index = parts.isEmpty() ? -1 : parts.at(0).toInt(&indexOk, 16);
    if (parts.size() == 6 && indexOk && index == transferIndex) {
        deferTableRepaint();
        const int row = model.rowCount();
        model.insertRows(row, 1);
        CurvePoint point;
        point.duty = parts.at(1).toInt();
        point.speed = static_cast<qint32>(std::floor(parts.at(2).toDouble()));
        model.setPoint(row, point);
        requestNextPoint();
        return;
    }
    QMessageBox::warning(this, tr("Read Config"),
                         tr("Device does not respond - invalid data received"), QMessageBox::Ok);
    ui->cfgWriteButton->setEnabled(false);
}

void TSVorlan::handleFactoryReset(const QByteArray &line)
{
    replyTimer.setInterval(kReplyTimeoutMs);
    if (line != QByteArray("E") + FanProtocol::kFactoryResetCode)
        return;
    showStatusMessage(tr("Factory reset has been performed."));
    state = S_Idle;
    QMetaObject::invokeMethod(this, "on_cfgReadButton_clicked", Qt::QueuedConnection);
}

void TSVorlan::requestNextPoint()
{
    ++transferIndex;
    sendCommand("k" + recordIndex(transferIndex));
}

void TSVorlan::sendNextSegment()
{
    ++transferIndex;
    if (transferIndex >= writtenSegments.size()) {
        sendCommand("A");
        return;
    }
    const SplineCoefficients &c = writtenSegments.at(transferIndex);
    QByteArray command = "K" + recordIndex(transferIndex);
    command += ';' + QByteArray::number(writtenPoints.at(transferIndex).duty);
    for (double value : {c.c0, c.c1, c.c2, c.c3})
        command += ';' + formatCoefficient(value);
    sendCommand(command);
}

void TSVorlan::on_actionConfig_triggered()
{
    if (ui->stackedWidget->currentIndex() == P_Config)
        return;
    pollTimer.stop();
    ui->stackedWidget->setCurrentIndex(P_Config);
    state = S_ReadConfig;
    sendCommand("L");
}

void TSVorlan::on_cfgReadButton_clicked()
{
    if (state == S_Idle) {
        state = S_ReadConfig;
        sendCommand("L");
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
        state = S_WriteConfig;
        writtenPoints = sortedPoints;
        writtenSegments = segments;
        const int flags =
            (ui->cfgPolCheck->isChecked() ? 1 : 0) | (ui->cfgManualCheck->isChecked() ? 2 : 0);
        sendCommand("L" + QByteArray::number(flags));
        return;
    }
    QAutoCloseMessageBox::warning(kNoticeTimeoutSec, this, tr("Write Config"),
                                  tr("The device is busy. Please wait"), QMessageBox::Ok,
                                  QMessageBox::NoButton);
}

void TSVorlan::on_actionFactory_Reset_triggered()
{
    const auto answer = QMessageBox::question(
        this, tr("Factory Reset"),
        tr("Perform a factory reset?\nThis will erase all the device configuration and restore "
           "the factory defaults."),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    state = S_FactRst;
    replyTimer.setInterval(kSlowReplyTimeoutMs);
    sendCommand(QByteArray("E") + FanProtocol::kFactoryResetCode);
}

// ------------------------------------------------------------ curve preparation

QVector<CurvePoint> TSVorlan::collectSortedPoints(bool *ok)
{
    const CurveCheckResult result = checkAndSortCurve(model.points());
    switch (result.check) {
    case CurveCheck::TooFewPoints:
        QMessageBox::warning(this, tr("Invalid Data"), tr("Please specify at least 2 points"),
                             QMessageBox::Ok);
        break;
    case CurveCheck::DuplicateDuty:
        QMessageBox::warning(this, tr("Invalid Data"),
                             tr("Duplicate duty value %1").arg(result.duplicateDuty),
                             QMessageBox::Ok);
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
        QMessageBox::warning(this, tr("Invalid Data"),
                             tr("The data in the table is invalid. %1").arg(error),
                             QMessageBox::Ok);
        return false;
    }
    if (segments.size() > FanProtocol::kMaxRecords) {
        QMessageBox::warning(this, tr("Invalid Data"), tr("Too many points"), QMessageBox::Ok);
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
    QString fileName = QFileDialog::getSaveFileName(this, tr("Save Preset"), presetDirectory(),
                                                    tr("Fan Presets (*.fancfg)"));
    if (fileName.isEmpty())
        return;
    rememberPresetDirectory(fileName);
    if (!fileName.endsWith(QLatin1String(".fancfg"), Qt::CaseInsensitive))
        fileName += QLatin1String(".fancfg");

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QMessageBox::warning(this, tr("Save Preset"),
                             tr("File %1 is not writable: %2").arg(fileName, file.errorString()),
                             QMessageBox::Ok);
        return;
    }
    const QByteArray content = formatPreset(model.points(), QDateTime::currentDateTime());
    // A full disk must not leave a truncated preset behind without a word.
    if (file.write(content) != content.size() || !file.flush()) {
        QMessageBox::warning(this, tr("Save Preset"),
                             tr("File %1 is not writable: %2").arg(fileName, file.errorString()),
                             QMessageBox::Ok);
    }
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, tr("Load Preset"),
                             tr("Preset %1 is not readable: %2").arg(path, file.errorString()),
                             QMessageBox::Ok);
        return;
    }
    const PresetParseResult preset = parsePreset(file.readAll());
    if (!preset.ok) {
        QMessageBox::warning(this, tr("Load Preset"), tr("Invalid line %1").arg(preset.invalidLine),
                             QMessageBox::Ok);
        return;
    }
    table_setPoints(preset.points);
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
    QMessageBox::warning(this, tr("Change Language"),
                         tr("The application's language will be changed at the next launch"),
                         QMessageBox::Ok);
}
