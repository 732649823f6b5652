#pragma once

#include "curvetypes.h"

#include <QByteArray>

// One curve record as the emulated firmware keeps it: the fields it parsed and
// the payload exactly as the host sent it, which "k" gives back.
struct FanRecord
{
    int index = 0;
    int duty = 0;
    SplineCoefficients coefficients;
    QByteArray text; // "<index>;<duty>;<c0>;<c1>;<c2>;<c3>"
};
