#pragma once

#include <QVector>
#include <algorithm>

// The median of a benchmark's rounds: one slow round on a shared machine
// must not decide the figure.
inline double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}
