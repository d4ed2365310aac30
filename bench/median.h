// bench/median.h: the benchmark's one summary of a run's timings, shared by the frame's figures
// and the shading floor's so that both are taken alike.
#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

// The middle value, or the mean of the middle two; values is taken by copy, as it is sorted.
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}
