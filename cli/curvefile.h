#pragma once

#include "curvetypes.h"

#include <QCoreApplication>
#include <QVector>

// A preset as the command-line tool reads it, with the device flags of its
// flags line, and the reasons it is refused in the tool's words.
class CurveFile
{
    Q_DECLARE_TR_FUNCTIONS(CurveFile)

public:
    // False with the reason (the file's path included) in *error.
    bool read(const QString &path, QString *error);

    QVector<CurvePoint> points() const { return m_points; }
    // -1 when the file names no flags.
    int flags() const { return m_flags; }

private:
    QVector<CurvePoint> m_points;
    int m_flags = -1;
};
