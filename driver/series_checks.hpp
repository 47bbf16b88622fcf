#pragma once
// The checks of one grid point's series, made as it is converted: missing
// values inside it, no value at all, values far outside the rest, and index
// values or years that its records in the chronology file cannot hold. Each
// costs a few comparisons per series; only a series that shows a finding is
// looked into value by value.

#include <span>

#include "driver/working_set.hpp"

namespace driver {

// Checks the series of grid point IGRID, gathered from `column` (its values
// for year records 1 to NYEARS) and scaled, and tells ws.checks what it
// finds; `gapped` is what gather_series returned.
void check_series(WorkingSet& ws, std::span<const float> column, bool gapped);

}  // namespace driver
