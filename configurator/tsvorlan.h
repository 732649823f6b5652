#pragma once

#include "curvetypes.h"
#include "fanlink.h"
#include "fanprotocol.h"
#include "fanreturnwatch.h"
#include "messagepacer.h"
#include "rpmcurvemodel.h"
#include "runmode.h"

#include <QMainWindow>

class CurveTransfers;
class PortList;
class PresetActions;
class QAction;
class QCloseEvent;
class QLabel;
class QLCDNumber;
class SplineGraph;
class StatusPollCollector;

namespace Ui {
class TSVorlan;
}

// The configurator's only window: connection, live status and curve pages.
// The device link itself is a FanLink; the window asks the user and shows.
class TSVorlan : public QMainWindow
{
    Q_OBJECT

public:
    enum Pages
    {
        P_Init = 0,
        P_Status = 1,
        P_Config = 2
    };
    Q_ENUM(Pages)

    explicit TSVorlan(QWidget *parent = nullptr);
    ~TSVorlan() override;

    // The mode the configurator run returns once the event loop has ended.
    RunMode nextMode = RM_Exit;

    // The fan as it was when it was sent to its bootloader: the run hands it
    // on to the updater and, after the new firmware has started, back here.
    using UpdateOrigin = FanReturnWatch::Origin;
    UpdateOrigin updateOrigin() const { return origin; }

    // A board restarts, enumerates and answers within a few seconds.
    static constexpr int kFanReturnMs = 15000;
    // After the updater has started new firmware: connects by itself to the
    // fan as soon as its port is back (found by its serial number, else by
    // name) and shows the change of version in the status bar. A fan that is
    // not back within timeoutMs is said so, with what to do.
    void reconnectAfterUpdate(const UpdateOrigin &before, int timeoutMs = kFanReturnMs);

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_actionConnection_triggered();
    void on_actionDisconnect_triggered();
    void on_connectButton_clicked();
    void on_actionAbout_triggered();
    void on_actionStatus_triggered();
    void on_actionConfig_triggered();
    void on_actionFirmware_Upgrade_triggered();
    void on_actionFactory_Reset_triggered();
    void on_actionChange_Language_triggered();
    void on_previewButton_clicked();
    void on_cfgReadButton_clicked();
    void on_cfgWriteButton_clicked();
    void on_tableAddTool_clicked();
    void on_tableRemoveTool_clicked();
    void on_tableClearTool_clicked();
    void on_tableExportTool_clicked();
    void table_loadDefalts();
    void table_loadPreset();
    void showOutOfRange(int column, int value);

private:
    // Into the bootloader and on to the updater, asked or not.
    void startFirmwareUpgrade();
    void connectLink();
    // Opens the link to the port and shows the status page; false with the
    // port's error when it does not open.
    bool openLink(const QString &portName, QString *error, QSerialPort::SerialPortError *portError);
    bool retryReturnedFan();
    void showConnectionFailure(const QString &portName, const QString &error,
                               QSerialPort::SerialPortError portError);
    void clearDeviceReadings();
    void showLinkState();
    void onNotResponding(bool curveIncomplete);
    void onDisconnected(bool curveIncomplete);
    static QString incompleteCurveText();
    void showLinkLost(bool curveIncomplete);
    bool refuseWhileWriting(const QString &title);
    void checkFirmware(const FanProtocol::Identification &id);
    void showTemperature(const FanProtocol::BoardStatus &status);
    void showSpeed(QLCDNumber *indicator, quint32 rpm);
    void updateSpeedBar();
    void showFlags(FanProtocol::Flags flags);
    FanProtocol::Flags shownFlags() const;
    bool prepareCurve();
    void updateMenus(int page);
    bool deviceReady() const;
    void updateTransferControls();
    bool mayDiscardCurve(const QString &title, bool evenUnmodified = false);
    bool overshootAccepted();
    void readConfig();
    void requestRead(bool askFirst);
    void showStatusMessage(const QString &text);
    void clearStatusMessage();
    void showWarning(const QString &title, const QString &text);

    Ui::TSVorlan *ui;
    RPMCurveModel model;
    SplineGraph *preview;
    QLabel *statusLabel;
    // Which port and device the window is connected to, at a glance.
    QLabel *linkLabel;
    FanLink *link;
    // Each status poll for the chart on the status page.
    StatusPollCollector *pollCollector = nullptr;
    PortList *ports = nullptr;
    CurveTransfers *transfers = nullptr;
    PresetActions *presets = nullptr;
    // Waiting for the fan to come back from its bootloader.
    FanReturnWatch *fanReturn = nullptr;
    QAction *openAction = nullptr;
    // A preview or another write request during a write replaces these; the
    // link sends the records from its own copy of the curve it was given.
    QVector<CurvePoint> sortedPoints;
    QVector<SplineCoefficients> segments;
    // The status bar's transfer progress, at most every so often: a record
    // arrives every couple of milliseconds, and a result (showStatusMessage)
    // replaces a progress text still held.
    MessagePacer progressMessages;
    QString readToolTip;
    QString writeToolTip;
    UpdateOrigin origin;
};
