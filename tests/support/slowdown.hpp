#pragma once
// How many times slower this build's tests run than those of a native
// release build: 1 natively, more under the sanitizers or an emulator. The
// build sets it (FAUXCRN_TEST_SLOWDOWN, which scales CTest's time-outs too).
//
// No test may depend on the machine's speed. A limit of time in a test is a
// net against a hang, never a measurement: it is set far above what the case
// takes on a slow, busy machine natively, and multiplied by the slowdown.
// A case that is heavy only to show that a size is handled (lines of 50 MB,
// tens of thousands of grid points) runs at that size natively, and in a
// smaller form that still shows the same where the build is slower.

#include <cstddef>

namespace test_support {

#ifdef FAUXCRN_TEST_SLOWDOWN
inline constexpr unsigned slowdown = FAUXCRN_TEST_SLOWDOWN;
#else
inline constexpr unsigned slowdown = 1;
#endif
static_assert(slowdown >= 1);

// A limit of time given for a native build, in this build.
inline constexpr unsigned scaled_seconds(unsigned native_seconds) { return native_seconds * slowdown; }

// Whether the cases heavy only for their size run at full size.
inline constexpr bool full_sizes = slowdown == 1;

// `full` natively, `smaller` where the build is slower.
inline constexpr std::size_t heavy_size(std::size_t full, std::size_t smaller) {
  return full_sizes ? full : smaller;
}

}  // namespace test_support
