#include "updaterrun.h"

#include "appearance.h"
#include "appshell.h"
#include "qautoclosemessagebox.h"
#include "translations.h"

#include <QApplication>

// The updater is not part of this version of the program yet. Rather than
// pretend to flash anything, say so plainly and end the process.
RunMode runUpdater(int &argc, char **argv)
{
    QApplication app(argc, argv);
    setApplicationIdentity(app);
    ensureIconFontRegistered();
    applyDarkIfNeeded();
    const QList<QTranslator *> translators = loadTranslations(nullptr, QStringLiteral("lang"));
    QAutoCloseMessageBox::information(
        30, nullptr, QCoreApplication::translate("DfuLoop", "Firmware Upgrade"),
        QCoreApplication::translate("DfuLoop",
                                    "The firmware updater is not available in this version."),
        QMessageBox::Ok, QMessageBox::Ok);
    unloadTranslations(translators);
    return RM_Exit;
}
