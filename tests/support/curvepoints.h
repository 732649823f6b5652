/*
 * Turns a braced list of integer pairs into a vector of curve points, in the order given.
 */
#pragma once

#include "curvetypes.h"

#include <initializer_list>
#include <utility>

// Short curve literals for tests: pts({{0, 0}, {100, 3000}}).
inline QVector<CurvePoint> pts(std::initializer_list<std::pair<int, int>> list)
{
    QVector<CurvePoint> v;
    for (const auto &p : list)
        v.append(CurvePoint{p.first, p.second});
    return v;
}
