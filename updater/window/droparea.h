#pragma once

#include <QLabel>
#include <QString>

class QMimeData;

// The updater's drop target: takes one local file, dropped or picked with a
// double-click, and remembers it for the next file dialog.
class DropArea : public QLabel
{
    Q_OBJECT

public:
    explicit DropArea(QWidget *parent = nullptr);

    // The one local file a drag carries, or an empty string: several files,
    // a remote URL or no URL at all are not taken.
    static QString localFile(const QMimeData *mime);
    // Takes the file as if it had been dropped here.
    void choose(const QString &file);

signals:
    void changed(const QString &file);

public slots:
    // Shows the prompt and accepts drops again.
    void clear();
    // The file dialog a double-click opens.
    void chooseFile();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Fixed when the widget is built, like every appearance colour.
    const bool dark;
};
