#include "updaterrun.h"

#include "appearance.h"
#include "appshell.h"
#include "firmwarehandover.h"
#include "bootloaderproducts.h"
#include "qmaterialicon.h"
#include "rs485start.h"
#include "translations.h"
#include "zarada.h"

#include <QApplication>
#include <QMessageBox>
#include <QToolButton>

namespace {
// Kept in the catalogue but shown in English: it reports a fault of the
// program itself, and support reads it as it stands.
const char kStartFailureTitle[] = QT_TRANSLATE_NOOP("DfuLoop", "Firmware Updater");
const char kStartFailure[] =
    QT_TRANSLATE_NOOP("DfuLoop", "A problem with the Updater application has been detected. The "
                                 "application will be closed.");
} // namespace

RunMode runUpdater(int &argc, char **argv)
{
    RunMode result = RM_Config;
    QApplication app(argc, argv);
    setApplicationIdentity(app);
    const QList<QTranslator *> translators = loadTranslations(nullptr, QStringLiteral("lang"));
    const QStringList products = bootloaderProducts();
    if (ensureIconFontRegistered()) {
        QMaterialIcon::instance()->setDark(isDarkTheme());
        applyDarkIfNeeded();
    }

    auto *window = new ZARAda(nullptr, Qt::Window);
    window->sdfuTool()->hide();
    window->setTransport(QStringLiteral("usb"));
    window->products = products;
    window->timing = UpdateTiming().withTestPauses();
    // "--rs485-port" switches the search to that serial port; the user may
    // still cancel when asked for the device address.
    const QString serialPort = Rs485Start::port(commandLineParser);
    // With "--dfu" or a serial port the configurator would hand straight back
    // to a search that finds nothing: Launch ends the process instead.
    window->launchEndsRun = commandLineParser.isSet(QStringLiteral("dfu")) || !serialPort.isEmpty();
    window->sentToBootloader = firmwareHandover.sentToBootloader;
    window->firmwareBefore = firmwareHandover.firmwareBefore;
    if (!serialPort.isEmpty() && !Rs485Start::prepareWindow(*window, serialPort)) {
        result = RM_Exit;
    } else if (window->startSearch()) {
        window->show();
        QApplication::exec();
        result = window->nextMode;
    } else {
        QMessageBox::critical(nullptr, QString::fromLatin1(kStartFailureTitle),
                              QString::fromLatin1(kStartFailure), QMessageBox::Ok);
    }
    // A configurator that follows Launch goes back to the fan; a restarted
    // bootloader keeps what the next updater run needs to know.
    firmwareHandover.launched = result == RM_Config;
    if (result == RM_Exit)
        firmwareHandover = FirmwareHandover();
    delete window;

    unloadTranslations(translators);
    return result;
}
