/*
 * Polls the running application from a timer and plays the user: it answers message boxes, then
 * reports on the main window and closes it. Each tick of step() deals with at most one box or one
 * window, and a box goes first. Results leave through report() as lines on standard output, for
 * another process to read.
 */
#include "startupdriver.h"

#include "appearance.h"
#include "qmaterialicon.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {
// Looks for a pixel that is not fully transparent. A null pixmap gives an image of size 0, so the
// loops do not run and the answer is false.
bool pixmapHasInk(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}
} // namespace

StartupDriver::StartupDriver(const QStringList &answers, QObject *parent)
    : QObject(parent), answers(answers), timer(new QTimer(this))
{
    connect(timer, &QTimer::timeout, this, &StartupDriver::step);
    timer->start(20);
}

void StartupDriver::report(const QString &key, const QString &value)
{
    std::printf("%s=%s\n", qPrintable(key), value.toUtf8().constData());
    // Output to a pipe is buffered in blocks; flushing gets each line to the reader at once, even
    // if the process later ends abruptly.
    std::fflush(stdout);
}

void StartupDriver::step()
{
    // A modal box runs its own event loop, in which the timer goes on firing, so step() can answer
    // it while the code that opened it is still waiting.
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        report(QStringLiteral("box"), box->windowTitle() + QLatin1Char('|') + box->text());
        // Once the answers are used up, Ok is assumed. Text other than "Yes" or "No" also selects
        // Ok.
        const QString answer = answers.isEmpty() ? QStringLiteral("Ok") : answers.takeFirst();
        const auto which = answer == QLatin1String("Yes")  ? QMessageBox::Yes
                           : answer == QLatin1String("No") ? QMessageBox::No
                                                           : QMessageBox::Ok;
        if (QAbstractButton *button = box->button(which))
            button->click();
        return;
    }
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *window = qobject_cast<QMainWindow *>(w);
        // A closed window is no longer visible, so later ticks pass it by and do not report it
        // twice.
        if (!window || !window->isVisible() || window->objectName() != QLatin1String("TSVorlan"))
            continue;
        report(QStringLiteral("window"), window->windowTitle());
        report(QStringLiteral("desktopFile"), QGuiApplication::desktopFileName());
        report(QStringLiteral("connect"),
               window->findChild<QCommandLinkButton *>(QStringLiteral("connectButton"))->text());
        report(QStringLiteral("dark"), isDarkTheme() ? QStringLiteral("1") : QStringLiteral("0"));
        report(QStringLiteral("style"), qApp->styleSheet());
        report(QStringLiteral("windowColor"),
               QApplication::palette().color(QPalette::Active, QPalette::Window).name());
        report(QStringLiteral("iconColor"),
               QMaterialIcon::instance()->color(QMaterialIcon::Base).name());
        auto *rescan = window->findChild<QToolButton *>(QStringLiteral("rescanTool"));
        const QIcon icon = rescan->icon();
        // An icon can be non-null and still draw nothing, so its pixels are checked as well.
        report(QStringLiteral("icon"), !icon.isNull() && pixmapHasInk(icon.pixmap(24, 24))
                                           ? QStringLiteral("glyph")
                                           : QStringLiteral("none"));
        window->close();
        return;
    }
}
