#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QAbstractButton;
class QAction;
class QIODevice;

// The process-wide provider of icons drawn from the embedded Material Icons
// font: it registers the font, knows the glyph names and holds the colours
// that follow the dark or light appearance.
class QMaterialIcon : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor base READ base WRITE setBase)

public:
    enum Color
    {
        Base,
        Checked,
        Success,
        Warning,
        Error
    };
    Q_ENUM(Color)

    static QMaterialIcon *instance();
    ~QMaterialIcon() override;

    // Cleared by each run of the program; a run that finds it cleared
    // registers the font again with its own application object.
    bool fontRegistered = true;
    int fontId = -1;

    void loadFont();
    void unloadFont();
    void setDark(bool dark);

    QColor color(Color role) const;
    QColor base() const;
    void setBase(const QColor &color);
    QStringList families() const;

    // Adds the "name hex" lines of an open codepoint list to the table.
    void readCodepoints(QIODevice &file);

    static uint codepoint(const QString &name, bool *found = nullptr);

    static QIcon icon(const QString &nameOn, const QString &nameOff, const QColor &color,
                      const QString &family);
    static QIcon icon(const QString &name, const QColor &color, const QString &family);
    static void assignIcon(const QString &nameOn, const QString &nameOff, QAbstractButton *button,
                           const QColor &color, const QString &family);
    static void assignIcon(const QString &nameOn, const QString &nameOff, QAction *action,
                           const QColor &color, const QString &family);
    static void assignIcon(const QString &name, QAbstractButton *button, const QColor &color,
                           const QString &family);
    static void assignIcon(const QString &name, QAction *action, const QColor &color,
                           const QString &family);

private:
    QMaterialIcon();

    QStringList fontFamilies;
    QHash<QString, uint> codepoints;
    QVector<QColor> colors;
};
