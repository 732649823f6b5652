#pragma once

#include "curvetypes.h"
#include "fanlink.h"
#include "rpmcurvemodel.h"

#include <QMainWindow>
#include <QTimer>

class QLabel;
class QLCDNumber;
class SplineGraph;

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

private slots:
    void on_rescanTool_clicked();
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

private:
    void connectLink();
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
    void showStatusMessage(const QString &text);
    void showWarning(const QString &title, const QString &text);
    void deferTableRepaint();
    void repaintTableNow();

    Ui::TSVorlan *ui;
    RPMCurveModel model;
    SplineGraph *preview;
    QLabel *statusLabel;
    FanLink *link;
    // A preview or another write request during a write replaces these; the
    // link sends the records from its own copy of the curve it was given.
    QVector<CurvePoint> sortedPoints;
    QVector<SplineCoefficients> segments;
    // Rows arrive every couple of milliseconds during a read; repainting the
    // table for each would hold up the next reply. Repaints are held back for
    // a moment and then done at once.
    QTimer tableRepaint;
};
