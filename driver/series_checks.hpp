#pragma once
// The checks of one grid point's series, made as it is converted: missing
// values inside it, no value at all, values far outside the rest, and index
// values or years that its records in the chronology file cannot hold. Each
// costs a few comparisons per series; only a series that shows a finding is
// looked into value by value.

#include <cstdint>
#include <span>

#include "driver/data_checks.hpp"
#include "driver/scaling.hpp"

namespace driver {

// Checks the series of grid point `grid_point` (from 1), gathered from
// `column` (its values for year records 1 to NYEARS, the first dated
// `first_year`) and scaled, and tells `checks` what it finds.
void check_series(DataChecks& checks, std::int32_t grid_point, std::span<const float> column,
                  std::int32_t first_year, const GatheredSeries& gathered, const ScaledSeries& scaled);

}  // namespace driver
