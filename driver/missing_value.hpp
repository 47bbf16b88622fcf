#pragma once
// The missing-value marker of reconstruction files.

#include <cmath>

namespace driver {

// -99.999 as a 32-bit float: a value equal to it, compared exactly, is no
// part of its grid point's series.
inline constexpr float missing_value = -99.999f;

// A value that is no part of a series: the marker, compared exactly, or a
// value that is not a finite number, which would turn the mean, the
// deviation and every scaled value into NaN.
inline bool is_dropped(float x) { return x == missing_value || !std::isfinite(x); }

}  // namespace driver
