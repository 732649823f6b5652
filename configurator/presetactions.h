#pragma once

#include "curvetypes.h"
#include "fanprotocol.h"

#include <QObject>
#include <QString>
#include <QVector>

class QWidget;
class RPMCurveModel;

// The table as a preset file: saved with the flags beside the curve, loaded
// from a file or the template, with the file dialogs, the question before a
// file is replaced and the messages about each. Whether unsaved points may be
// replaced is asked by the window first.
class PresetActions : public QObject
{
    Q_OBJECT

public:
    // Dialogs open over window.
    PresetActions(RPMCurveModel *model, QWidget *window);

    void save(FanProtocol::Flags flags);
    void open();
    void openTemplate();

signals:
    // A preset with a flags line was loaded.
    void flagsLoaded(FanProtocol::Flags flags);
    void message(const QString &text);
    void warning(const QString &title, const QString &text);

private:
    void load(const QString &path);
    void setPoints(const QVector<CurvePoint> &points);
    bool confirmReplace(const QString &fileName);

    RPMCurveModel *m_model;
    QWidget *m_window;
};
