/*
 * Turns the outcome of preparing a curve into translated text, filling in the offending duty, the
 * spline's reason or the record limit.
 */
#include "curvemessages.h"

#include "fanprotocol.h"

QString CurveMessages::refusal(const PreparedCurve &prepared, Origin origin)
{
    switch (prepared.error) {
    // Leaves the switch for the empty string at the end, which tells the caller that nothing was
    // refused.
    case PreparedCurve::Error::None:
        break;
    case PreparedCurve::Error::TooFewPoints:
        return tooFewPoints();
    case PreparedCurve::Error::DuplicateDuty:
        return tr("Duplicate duty value %1").arg(prepared.duplicateDuty);
    case PreparedCurve::Error::SplineFailed:
        return origin == Origin::Table
                   ? tr("The data in the table is invalid. %1").arg(prepared.splineError)
                   : tr("The data in the file is invalid. %1").arg(prepared.splineError);
    case PreparedCurve::Error::TooManyPoints:
        // The number is taken from the protocol constant, currently 27, so the text follows the
        // limit prepareCurve() enforces.
        return tr("Too many points: at most %1").arg(FanProtocol::kMaxRecords);
    }
    return QString();
}

QString CurveMessages::tooFewPoints()
{
    return tr("Please specify at least 2 points");
}

QString CurveMessages::repeatedDuty()
{
    return tr("Duty values must not repeat!");
}

QString CurveMessages::notAscending()
{
    return tr("Duty values must be in ascending order!");
}
