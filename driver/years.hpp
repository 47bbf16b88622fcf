#pragma once
// Years of a reconstruction and of its series, counted from a first year.

#include <climits>
#include <cstdint>

namespace driver {

// The sum of a year and a count. A sum beyond the 32-bit range (a first year
// near its limit) has no year field that could show it: it becomes the lowest
// 32-bit integer, which every year field shows as asterisks.
inline std::int32_t year_plus(std::int64_t year, std::int64_t count) {
  const std::int64_t sum = year + count;
  return (sum < INT32_MIN || sum > INT32_MAX) ? INT32_MIN : static_cast<std::int32_t>(sum);
}

}  // namespace driver
