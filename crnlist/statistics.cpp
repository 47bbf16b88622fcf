#include "crnlist/statistics.hpp"

#include <algorithm>
#include <limits>

#include "crnlist/listed_series.hpp"

namespace crnlist {

Statistics statistics_of(std::span<const float> values, std::span<const std::int32_t> depths) {
  Statistics s;
  s.stored = values.size();
  s.min = std::numeric_limits<double>::infinity();
  s.max = -s.min;
  for (const float value : values) {
    if (is_unread(value)) continue;
    const double v = value;
    ++s.read;
    s.sum += v;
    s.min = std::min(s.min, v);
    s.max = std::max(s.max, v);
  }
  s.has_depths = !depths.empty() && s.stored > 0;
  if (s.has_depths)
    for (std::size_t i = 0; i < s.stored; ++i) s.depth_sum += depths[i];
  return s;
}

Coverage coverage_of(std::int32_t count, const Statistics& s, bool file_ended) {
  if (file_ended) return Coverage::file_ended;
  if (static_cast<std::int64_t>(s.read) >= count) return Coverage::whole;
  return s.read < s.stored ? Coverage::cut_short : Coverage::too_long;
}

void Totals::add(std::int32_t count, Coverage coverage) {
  ++series;
  values += std::max(count, 0);
  switch (coverage) {
    case Coverage::whole: break;
    case Coverage::cut_short: ++cut_short; break;
    case Coverage::too_long: ++too_long; break;
    case Coverage::file_ended: ++file_ended; break;
    case Coverage::record_cut: ++record_cut; break;
    case Coverage::out_of_place: ++out_of_place; break;
  }
}

}  // namespace crnlist
