#pragma once

#include "curvetypes.h"

#include <QString>
#include <QVector>

// What a curve write and a preview both start from: the points as entered,
// checked (checkAndSortCurve), sorted and approximated (computeSpline), and
// refused when the device cannot hold one record per point. The window and
// the command-line tool prepare a curve here, so both accept exactly the same
// curves, and say why one is refused in the same words (CurveMessages).
struct PreparedCurve
{
    enum class Error
    {
        None,
        TooFewPoints,
        DuplicateDuty, // duplicateDuty: the first repeated duty in entry order
        SplineFailed,  // splineError: computeSpline's reason
        TooManyPoints, // more records than FanProtocol::kMaxRecords
    };
    Error error = Error::None;
    int duplicateDuty = 0;
    QString splineError;
    QVector<CurvePoint> sorted;           // by ascending duty (also for TooManyPoints)
    QVector<SplineCoefficients> segments; // one per point; empty unless None
};

PreparedCurve prepareCurve(const QVector<CurvePoint> &enteredPoints);
