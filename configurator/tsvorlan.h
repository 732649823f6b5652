#pragma once

#include "curvetypes.h"
#include "fanlink.h"
#include "messagepacer.h"
#include "rpmcurvemodel.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

class QAction;
class QCloseEvent;
class QLabel;
class QLCDNumber;
class SplineGraph;
class StatusPollCollector;
struct SerialPortEntry;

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
    int nextMode;

    // The fan as it was when it was sent to its bootloader: the run hands it
    // on to the updater and, after the new firmware has started, back here.
    struct UpdateOrigin
    {
        QString port;
        QString serialNumber; // USB serial number; empty when not known
        QString firmware;     // version text, e.g. "3.2Z"; empty when not known
    };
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
    void on_rescanTool_clicked();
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
    void lookForReturnedFan();
    QString returnedPort() const;
    bool retryReturnedFan();
    void refreshPorts();
    void listPorts(const QList<SerialPortEntry> &entries, bool preselect);
    void showConnectionFailure(const QString &portName, const QString &error,
                               QSerialPort::SerialPortError portError);
    void clearDeviceReadings();
    void showLinkState();
    QString transferText(const QString &text) const;
    void showTransferMessage(const QString &text);
    void showTransferProgress(const QString &text);
    void onCurveWritten();
    void onNotResponding(bool curveIncomplete);
    void onDisconnected(bool curveIncomplete);
    static QString incompleteCurveText();
    void showLinkLost(bool curveIncomplete);
    bool refuseWhileWriting(const QString &title);
    void checkFirmware(const FanProtocol::Identification &id);
    void showTemperature(const FanProtocol::BoardStatus &status);
    void showSpeed(QLCDNumber *indicator, quint32 rpm);
    void updateSpeedBar();
    void showFlags(int flags);
    int shownFlags() const;
    void onReadStarted();
    void onRecordRead(int received, const CurvePoint &point);
    void onCurveRead();
    void onReadFailed();
    void onFactoryResetFinished(bool confirmed);
    bool prepareCurve();
    void table_setPoints(const QVector<CurvePoint> &points);
    void loadPreset(const QString &path);
    bool confirmReplace(const QString &fileName);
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
    void deferTableRepaint();
    void repaintTableNow();

    Ui::TSVorlan *ui;
    RPMCurveModel model;
    SplineGraph *preview;
    QLabel *statusLabel;
    // Which port and device the window is connected to, at a glance.
    QLabel *linkLabel;
    // What to do when no port is listed.
    QLabel *portHint;
    FanLink *link;
    // Each status poll for the chart on the status page.
    StatusPollCollector *pollCollector = nullptr;
    QAction *openAction = nullptr;
    QTimer portRescan;
    QStringList listedPorts;
    // SerialPortCatalog::presence() when the list was last taken and settled.
    QByteArray portPresence;
    // A factory reset has just been confirmed; its message stays up during
    // the read that follows.
    bool afterReset = false;
    // A preview or another write request during a write replaces these; the
    // link sends the records from its own copy of the curve it was given.
    QVector<CurvePoint> sortedPoints;
    QVector<SplineCoefficients> segments;
    // Rows arrive every couple of milliseconds during a read; repainting the
    // table for each would hold up the next reply. Repaints are held back for
    // a moment and then done at once.
    QTimer tableRepaint;
    // The status bar's transfer progress, paced the same way: a result
    // (showStatusMessage) replaces a progress text still held.
    MessagePacer progressMessages;
    // The table's revision when the write in progress started: a confirmed
    // write stores the table only if nobody has edited it since.
    quint64 writtenRevision = 0;
    // A read that broke off left part of the device's curve in the table; it
    // must not be written back as if it were all of it.
    bool partialCurve = false;
    QString readToolTip;
    QString writeToolTip;
    UpdateOrigin origin;
    // Waiting for the fan to come back from its bootloader.
    UpdateOrigin returning;
    bool awaitingReturn = false;
    QTimer returnTimer;
    QElapsedTimer returnClock;
    int returnTimeoutMs = kFanReturnMs;
};
