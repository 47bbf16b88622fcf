#pragma once
// Values far outside their series: an unmarked fill value (9999, -9999, or
// -99.99 where the missing-value marker -99.999 was meant) read as data. A
// low one drives the factor of the scaling towards zero and flattens the
// whole series; a high one makes an index value the chronology cannot hold.
//
// A value lies far outside when it stands more than `far_deviations` sample
// standard deviations from the mean of the rest of its series: the series
// without it and without the values already found far outside. The rest
// leaves the value itself out because no value can lie far from a mean that
// includes it: in a series of n values at most (n - 1) / sqrt(n) deviations,
// about 6 for 40 values.

#include <cstddef>
#include <span>
#include <vector>

namespace driver {

inline constexpr double far_deviations = 10.0;
// Series shorter than this are not looked at: the rest of a value is too
// short to tell, and a few equal values would make any other value stand
// infinitely far from them.
inline constexpr std::size_t shortest_series_looked_at = 10;

// Whether the lowest or the highest of `n` values, whose mean and sample
// deviation are `mean` and `sdev`, may lie far outside the rest. Decided on
// these figures alone, with room for their rounding: it never says no where
// far_values finds a value, so that only such series need looking into.
bool may_lie_far(std::size_t n, float mean, float sdev, float lowest, float highest);

// The places (from 0, in increasing order) of the values of `values` that lie
// far outside (none in a series shorter than shortest_series_looked_at): taken from the lowest and the highest inwards, each the one of
// the two that lies farther from the mean of the values left, for as long as
// that one lies far outside the rest.
std::vector<std::size_t> far_values(std::span<const float> values);

}  // namespace driver
