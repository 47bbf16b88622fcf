#pragma once
// The missing-value marker of reconstruction files.

namespace driver {

// -99.999 as a 32-bit float: a value equal to it, compared exactly, is no
// part of its grid point's series.
inline constexpr float missing_value = -99.999f;

}  // namespace driver
