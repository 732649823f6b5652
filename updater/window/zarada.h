#pragma once

#include "runmode.h"
#include "updatehistory.h"
#include "updatetypes.h"
#include "zarada_worker.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QProgressDialog;
class QToolButton;
class UpdateEngine;

namespace Ui {
class ZARAda;
}

// The firmware updater's window: finds a device in its bootloader, shows what
// the bootloader reports, checks and flashes a dropped package, erases the
// configuration storage and restarts the device. The update engine does the
// device work and its sequence; the window chooses the package, asks the
// user, shows what the engine reports, and leaves in nextMode what the
// process runs next.
class ZARAda : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString transport READ transport WRITE setTransport)
    Q_PROPERTY(QString medium READ medium WRITE setMedium)
    Q_PROPERTY(uint baudrate READ baudrate WRITE setBaudrate)
    Q_PROPERTY(int address READ address WRITE setAddress)
    Q_PROPERTY(QString file READ file WRITE setFile)

public:
    explicit ZARAda(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ZARAda() override;

    QString transport() const { return m_transport; }
    void setTransport(const QString &transport) { m_transport = transport; }
    QString medium() const { return m_medium; }
    void setMedium(const QString &medium) { m_medium = medium; }
    uint baudrate() const { return m_baudrate; }
    void setBaudrate(uint baudrate) { m_baudrate = baudrate; }
    int address() const { return m_address; }
    void setAddress(int address) { m_address = address; }
    QString file() const { return m_file; }
    // Stores the canonical path (empty when there is no such file), after
    // expanding a leading %USERPROFILE% or %HOMEPATH%.
    void setFile(const QString &file);

    // Starts looking for a bootloader on the chosen transport; false when
    // the transport is unknown or lacks its port.
    bool startSearch();

    QToolButton *sdfuTool() const;

    // Accepted bootloader USB product strings, sent with the USB search.
    QStringList products;
    // 0: a top-level window that ends the application's event loop; 1: a
    // dialog that closes (and deletes) itself; 2: a child widget that only
    // signals.
    const int closeBehaviour;
    RunMode nextMode = RM_Exit;
    // Set when no configurator follows the run (the "dfu" option, an RS-485
    // port): after Launch the run ends with a word that the firmware runs,
    // instead of a configurator that would hand straight back to a search.
    bool launchEndsRun = false;
    // Set when the configurator sent the fan to its bootloader just before
    // this run: a search that ends without it must not leave silently, since
    // the fan may be waiting there.
    bool sentToBootloader = false;
    // The firmware the device ran before, when the configurator knew it:
    // shown in the question before writing and kept in the update history.
    QString firmwareBefore;
    // The engine's waits for the next search: the updater's own unless a
    // test, whose device lab answers at once, makes them short.
    UpdateTiming timing;

signals:
    void finished();

public slots:
    void on_dfuDropArea_changed(const QString &file);
    void on_launchTool_clicked();
    void on_restartTool_clicked();
    void on_eepromTool_clicked();
    void on_sdfuTool_clicked();
    // The update history as plain text, in a window of its own.
    void on_historyTool_clicked();
    // The file dialog of the drop area, from the open tool, Ctrl+O or Enter.
    void on_openTool_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    // The log page takes a dropped package as the drop area does.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The search dialog comes up with the window, centred over it.
    void showEvent(QShowEvent *event) override;

private:
    // What the engine reports, shown.
    void searchStep();
    void deviceConnected();
    void deviceReady();
    void showDescription(const QString &description);
    void packageOpened(const QString &text);
    void offerPackage();
    void flashEnded(const UpdateOutcome &outcome);
    void updateFinished(const UpdateOutcome &outcome);
    QString failureText(const UpdateOutcome &outcome) const;
    QString refusalText(const UpdateOutcome &outcome) const;
    // What the worker's words and the bootloader's error codes mean.
    QString whatHappened(const UpdateOutcome &outcome) const;
    QString deviceStateText(UpdateOutcome::DeviceState state) const;
    QString comeBackText() const;
    // Before the updater is left with a bootloader connected: true when the
    // window may go now. Offers to start an intact firmware (the run then
    // ends after the restart) or says how to come back to an erased one.
    bool mayLeave();
    // The same question for a device that was seen (or sent to its
    // bootloader) but is not connected now: search again, or leave it.
    // `reason` opens the text. True when the window may go now; on "Search
    // again" the search starts over.
    bool mayLeaveUnconnected(const QString &reason);
    // The question both ask: `first` (the default), "Leave in bootloader",
    // and `stay` when not empty.
    enum class LeaveChoice
    {
        First,
        Leave,
        Stay,
    };
    LeaveChoice askLeaving(const QString &text, const QString &first, const QString &stay);
    void rebootRequested(RebootKind kind);
    void showError(zarada_worker::Errors code, const QString &text);
    void showProgress(int percent);

    void searchFailed();
    // Why the search found nothing, as one text: for a serial port whether
    // it is there and opens, and what to check.
    QString searchFailureText() const;
    void restartSearch();
    void resetToDropPage();
    void flashFinished(bool success);
    // An operation has ended: the log stays, with the tools and the way to
    // the next file back.
    void operationEnded();
    void operationStarted();
    void checkFirmware(const QString &file);
    void startFlash();
    void eraseConfigStorage();
    void reboot(RebootKind kind);
    // Refuses with the auto-closing notice and a log line when the runner
    // cannot take a command now.
    bool runnerReady();
    void closeSearchDialog();
    // Ends the run as closeBehaviour says, from a queued call.
    void scheduleEnd();
    void endNow();
    QWidget *messageParent();
    // Plain-text boxes: device and package texts must never be read as markup.
    QMessageBox::StandardButton showBox(QWidget *parent, QMessageBox::Icon icon,
                                        const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton,
                                        const QString &details = QString());
    void boxClosed();
    void notConnectedOrBusy(const QString &text);
    // The log is a rich-text browser; outside text goes in escaped.
    void appendLog(const QString &plainText);
    void appendLogHtml(const QString &html);
    QString deniedAccessText(const QStringList &nodes) const;

    Ui::ZARAda *ui;
    QString m_transport;
    QString m_medium;
    uint m_baudrate = 115200;
    int m_address = -1;
    QString m_file;
    QString firmwareInfo;
    UpdateEngine *engine = nullptr;
    UpdateHistory history;
    QPointer<QProgressDialog> searchDialog;
    int searchAttempts = 0;
    bool flashing = false;
    // Boxes run nested event loops, and ending the application's loop ends
    // theirs too: an end that comes while one is open waits for it.
    int openBoxes = 0;
    bool endPending = false;
    // An update attempt is open: the worker's errors go to the log and are
    // told once, in the attempt's outcome.
    bool attemptOpen = false;
    QStringList attemptErrors;
    // What this run left in the device's application area.
    UpdateOutcome::DeviceState deviceState = UpdateOutcome::DeviceState::Untouched;
    bool rebooting = false;
    bool leaving = false;
    // The search found a bootloader in this run, and it answered its status.
    bool deviceSeen = false;
    bool deviceAnswered = false;
    bool searching = false;
    // The last worker error of the search: told with its end, not in a box
    // of its own for every attempt.
    QString searchError;
    // What the search told about the device (several on the bus, which one
    // was taken): it heads the log of every attempt.
    QStringList searchNotes;
};
