#pragma once

#include "curvepreparation.h"

#include <QCoreApplication>
#include <QString>

// The user's words for a curve that cannot be approximated or written, shared
// by the window and the command-line tool. The curve library translates them
// in a context of its own, so it names no front end above it.
class CurveMessages
{
    Q_DECLARE_TR_FUNCTIONS(CurveMessages)

public:
    // Where the refused points came from, named in the one text that says.
    enum class Origin
    {
        Table,
        File,
    };

    // Why prepareCurve() refused the points; empty for a curve it accepted.
    static QString refusal(const PreparedCurve &prepared, Origin origin);

    static QString tooFewPoints();
    // Two neighbouring points share a duty.
    static QString repeatedDuty();
    static QString notAscending();
};
