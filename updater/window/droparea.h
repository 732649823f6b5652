#pragma once

#include <QLabel>
#include <QString>

// The updater's drop target: takes one local file, dropped or picked with a
// double-click, and remembers it for the next file dialog.
class DropArea : public QLabel
{
    Q_OBJECT

public:
    explicit DropArea(QWidget *parent = nullptr);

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
    void choose(const QString &file);

    // Fixed when the widget is built, like every appearance colour.
    const bool dark;
};
