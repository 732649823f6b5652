// A stand-in user, preloaded into the real vorlan2 executable: it knows the
// windows only by their object names, as a user knows them by sight, and
// reports what it saw on standard output ("key=value" lines).
//
// Configurator: the first run picks the port named by VORLAN2_LOOP_PORT and
// connects; once the device has identified itself, it chooses Tools, Firmware
// Upgrade. A later run waits for the window to connect by itself and show the
// change of version, then closes it. Updater: once the bootloader
// is connected, drops the package VORLAN2_LOOP_PACKAGE, answers Yes, and
// presses Launch when the log says the firmware has been written.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {
int configuratorRuns = 0;

void report(const char *key, const QString &value)
{
    std::printf("%s=%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

template <typename T> T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

QWidget *visibleWindow(const char *name)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return w;
    }
    return nullptr;
}

class LoopDriver : public QObject
{
public:
    explicit LoopDriver(QObject *parent) : QObject(parent)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &LoopDriver::step);
        timer->start(20);
    }

private:
    void step()
    {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // The first line, and the whole text on one line.
            report("box", box->windowTitle() + QLatin1Char('|') + box->text());
            report("boxtext", box->text().simplified());
            QAbstractButton *yes = box->button(QMessageBox::Yes);
            QAbstractButton *ok = box->button(QMessageBox::Ok);
            if (yes)
                yes->click();
            else if (ok)
                ok->click();
            return;
        }
        if (QApplication::activeModalWidget())
            return;
        if (QWidget *main = visibleWindow("TSVorlan"))
            configurator(main);
        else if (QWidget *updater = visibleWindow("ZARAda"))
            this->updater(updater);
    }

    void configurator(QWidget *window)
    {
        if (!counted) {
            counted = true;
            ++configuratorRuns;
        }
        // After the update the window goes back to the fan by itself, and
        // says what changed.
        if (configuratorRuns > 1) {
            const QString status =
                static_cast<QMainWindow *>(window)->statusBar()->currentMessage();
            if (done || !status.startsWith(QLatin1String("Firmware ")))
                return;
            done = true;
            report("identified", child<QLabel>(window, "devinfoLabel")->text());
            report("status", status);
            window->close();
            return;
        }
        if (!connectPressed) {
            auto *ports = child<QComboBox>(window, "portCombo");
            const int index = ports->findData(QString::fromLocal8Bit(qgetenv("VORLAN2_LOOP_PORT")));
            if (index < 0) {
                // Not back on the bus yet when the window listed the ports.
                if (++waitedForPort % 25 == 0)
                    child<QAbstractButton>(window, "rescanTool")->click();
                return;
            }
            ports->setCurrentIndex(index);
            beforeConnect = child<QLabel>(window, "devinfoLabel")->text();
            child<QAbstractButton>(window, "connectButton")->click();
            connectPressed = true;
            return;
        }
        // The label says the device's identification once it has answered.
        const QString identity = child<QLabel>(window, "devinfoLabel")->text();
        if (identity == beforeConnect || done)
            return;
        done = true;
        report("identified", identity);
        // From the event loop: the upgrade asks first, and this timer's slot
        // must not be the one waiting for the answer.
        if (configuratorRuns == 1)
            QMetaObject::invokeMethod(
                window, [window] { child<QAction>(window, "actionFirmware_Upgrade")->trigger(); },
                Qt::QueuedConnection);
        else
            window->close();
    }

    void updater(QWidget *window)
    {
        // Connected once the bootloader has described itself.
        const QString description = child<QLabel>(window, "statusBar")->text();
        if (description.isEmpty() || !child<QWidget>(window, "controlWidget")->isEnabled())
            return;
        if (!dropped) {
            dropped = true;
            report("bootloader", description);
            // From the event loop, not from here: the drop leads to a modal
            // question, and this timer's slot must not be the one waiting.
            QMetaObject::invokeMethod(
                window, [window] { dropPackage(child<QLabel>(window, "dfuDropArea")); },
                Qt::QueuedConnection);
            return;
        }
        const QString log = child<QTextBrowser>(window, "dfuLog")->toPlainText();
        if (!launched && log.contains(QLatin1String("Firmware has been written"))) {
            launched = true;
            report("log", log.simplified());
            child<QAbstractButton>(window, "launchTool")->click();
        }
    }

    // A file manager's drag of the package: it enters the area, then drops.
    static void dropPackage(QWidget *area)
    {
        QMimeData mime;
        mime.setUrls(
            {QUrl::fromLocalFile(QString::fromLocal8Bit(qgetenv("VORLAN2_LOOP_PACKAGE")))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(area, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &drop);
    }

    int waitedForPort = 0;
    QString beforeConnect;
    bool counted = false;
    bool connectPressed = false;
    bool done = false;
    bool dropped = false;
    bool launched = false;
};

// Every run builds a new application object; each gets a new driver.
void startDriver()
{
    new LoopDriver(QCoreApplication::instance());
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
