/*
 * A label that takes one firmware file by drop, double-click or Return and reports it through the
 * changed signal. The ways in meet in choose, which stores the path and then emits, so the next
 * file dialog starts from the last file. localFile decides what a drag may carry, both when it
 * enters and when it is dropped. The frame and the icon are painted below the label's own text.
 */
#include "droparea.h"

#include "appearance.h"
#include "settingskeys.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QSettings>
#include <QSvgRenderer>
#include <QUrl>

namespace {
constexpr int kMaxIconSide = 128;
constexpr int kIconInset = 8;
constexpr qreal kCornerRadius = 5;
} // namespace

QString DropArea::localFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return QString();
    const QList<QUrl> urls = mime->urls();
    // Two files are refused rather than the first one taken, so it is never a guess which firmware
    // was meant.
    if (urls.size() != 1 || !urls.constFirst().isLocalFile())
        return QString();
    return urls.constFirst().toLocalFile();
}

DropArea::DropArea(QWidget *parent) : QLabel(parent), dark(isDarkTheme())
{
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    QFont enlarged = font();
    enlarged.setPointSizeF(enlarged.pointSizeF() + 2);
    setFont(enlarged);
    // Nothing on screen says a double-click opens a file dialog.
    const QString hint = tr("Drop a firmware file here, or double-click to choose one (Ctrl+O)");
    setToolTip(hint);
    setAccessibleName(tr("Firmware file"));
    setAccessibleDescription(hint);
    setFocusPolicy(Qt::StrongFocus);
    clear();
}

void DropArea::clear()
{
    setAcceptDrops(true);
    setText(tr("Drop firmware file<br>here"));
}

void DropArea::dragEnterEvent(QDragEnterEvent *event)
{
    if (localFile(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

// Qt sends moves only after dragEnterEvent has accepted the drag, so its contents are not checked
// again.
void DropArea::dragMoveEvent(QDragMoveEvent *event)
{
    event->accept();
}

void DropArea::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void DropArea::dropEvent(QDropEvent *event)
{
    const QString file = localFile(event->mimeData());
    if (file.isEmpty())
        return;
    choose(file);
    event->acceptProposedAction();
}

void DropArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    chooseFile();
}

// Gives the keyboard what a double-click does; other keys keep the label's own handling.
void DropArea::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        chooseFile();
        return;
    }
    QLabel::keyPressEvent(event);
}

void DropArea::chooseFile()
{
    const QString start =
        QSettings().value(QLatin1String(SettingsKeys::kDropAreaFile), QString()).toString();
    const QString file =
        QFileDialog::getOpenFileName(this, tr("Select DFU File"), start, tr("DFU Files (*.dfu)"));
    if (!file.isEmpty())
        choose(file);
}

// The path is stored before the signal goes out, so a slot that opens the file dialog again
// already starts from this file.
void DropArea::choose(const QString &file)
{
    QSettings().setValue(QLatin1String(SettingsKeys::kDropAreaFile), file);
    emit changed(file);
}

void DropArea::paintEvent(QPaintEvent *event)
{
    const int w = width();
    const int h = height();
    {
        // The block ends this painter before QLabel::paintEvent opens its own: a widget can have
        // only one active painter. Calling the label last also keeps its text above the fill.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor line(dark ? QStringLiteral("#80ffffff") : QStringLiteral("#80000000"));
        const QColor fill(dark ? QStringLiteral("#a0303030") : QStringLiteral("#a0d6d6d6"));

        QPen pen(line, 1);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), kCornerRadius, kCornerRadius);

        pen.setStyle(Qt::DashLine);
        pen.setWidth(3);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(6, 6, w - 12, h - 12), kCornerRadius, kCornerRadius);

        // The icon takes a third of the width or half the height, whichever is less, up to 128
        // pixels. In an area of 600 by 200 that is 100, and its top lies at 199 - 100 - 8 = 91,
        // which leaves it in the lower left corner.
        const int side = qMin(qMin(w / 3, h / 2), kMaxIconSide);
        QSvgRenderer icon(QStringLiteral(":/dfu/images/firmware.svg"));
        icon.render(&painter, QRectF(kIconInset, (h - 1) - side - kIconInset, side, side));
    }
    QLabel::paintEvent(event);
}
