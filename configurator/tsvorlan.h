#pragma once

#include "curvetypes.h"
#include "linebuffer.h"
#include "rpmcurvemodel.h"

#include <QMainWindow>
#include <QSerialPort>
#include <QTimer>
#include <QVersionNumber>

class QCloseEvent;
class QLabel;
class QLCDNumber;
class SplineGraph;

namespace Ui {
class TSVorlan;
}

// The configurator's only window: connection, live status and curve pages.
// It owns the device link and runs the line protocol one command at a time.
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

    enum State
    {
        S_NotConnected = 0,
        S_Connecting = 1,
        S_Idle = 2,
        S_ReadStatus = 3,
        S_ReadConfig = 4,
        S_WriteConfig = 5,
        S_FactRst = 6,
    };
    Q_ENUM(State)

    explicit TSVorlan(QWidget *parent = nullptr);
    ~TSVorlan() override;

    // The mode the configurator run returns once the event loop has ended.
    int nextMode;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_rescanTool_clicked();
    void on_actionConnection_triggered();
    void on_connectButton_clicked();
    void on_actionAbout_triggered();
    void on_actionStatus_triggered();
    void on_actionConfig_triggered();
    void on_actionFirmware_Upgrade_triggered();
    void on_actionFactory_Reset_triggered();
    void on_actionChange_Language_triggered();
    void handle_readyRead();
    void handle_error(QSerialPort::SerialPortError error);
    void poll_timeout();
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
    void sendCommand(const QByteArray &command);
    void processLine(const QByteArray &line);
    void handleTransferReply(char letter, const QByteArray &line, const QByteArray &payload);
    void onReplyTimeout();
    bool writingToDevice() const;
    bool curveMayBeIncomplete() const;
    static QString incompleteCurveText();
    void showLinkLost(bool curveIncomplete);
    bool refuseWhileWriting(const QString &title);
    void checkFirmware(const QByteArray &payload);
    void showTemperature(const QByteArray &payload);
    void showSpeed(QLCDNumber *indicator, const QByteArray &payload);
    void updateSpeedBar();
    void handleFlags(const QByteArray &payload);
    void handleRecord(const QByteArray &payload);
    void handleFactoryReset(const QByteArray &line);
    void requestNextPoint();
    void sendNextSegment();
    QVector<CurvePoint> collectSortedPoints(bool *ok);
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
    void showWarning(const QString &title, const QString &text);
    void deferTableRepaint();
    void repaintTableNow();

    Ui::TSVorlan *ui;
    RPMCurveModel model;
    SplineGraph *preview;
    QLabel *statusLabel;
    State state;
    qint32 transferIndex;
    QSerialPort serialPort;
    QTimer pollTimer;
    QTimer replyTimer;
    LineBuffer rxBuffer;
    QVersionNumber firmwareVersion;
    char lastCommand;
    QVector<CurvePoint> sortedPoints;
    QVector<SplineCoefficients> segments;
    // The curve of the write in progress. A preview or another write request
    // during the transfer replaces sortedPoints and segments; the records still
    // to be sent must come from the curve the write started with.
    QVector<CurvePoint> writtenPoints;
    QVector<SplineCoefficients> writtenSegments;
    // Rows arrive every couple of milliseconds during a read; repainting the
    // table for each would hold up the next reply. Repaints are held back for
    // a moment and then done at once.
    QTimer tableRepaint;
    // The table's revision when the write in progress started: a confirmed
    // write stores the table only if nobody has edited it since.
    quint64 writtenRevision = 0;
    // A read that broke off left part of the device's curve in the table; it
    // must not be written back as if it were all of it.
    bool partialCurve = false;
    QString readToolTip;
    QString writeToolTip;
};
