#pragma once
// Faux-chronology scaling: a grid point's column of reconstructed values
// becomes a series of index values around 1.0. Missing values are dropped,
// the rest standardised with their own mean and standard deviation, and then
// squeezed around 1.0 by a factor that starts at 0.2 and is lowered by 0.01
// until no value is negative. All arithmetic is 32-bit floating point, each
// operation rounded on its own, in the order written here.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "driver/missing_value.hpp"
#include "driver/working_set.hpp"

namespace driver {

inline constexpr std::int32_t faux_sample_depth = 10;

// MNSD: mean and standard deviation of the first `n` values (n is cut to the
// array's length). `reduction` is the number of degrees of freedom taken away
// in addition to the one the mean takes: 0 gives the sample deviation.
void MNSD(std::span<const float> values, std::int32_t n, float& mean, float& sdev,
          std::int32_t reduction);

// A value that is no part of a series: the marker, compared exactly, or a
// value that is not a finite number, which would turn the mean, the
// deviation and every scaled value into NaN.
inline bool is_dropped(float x) { return x == missing_value || !std::isfinite(x); }

// Gathers grid point IGRID's valid values from `column` (its values for year
// records 1 to NYEARS), in year order: a dropped value leaves no gap. Sets
// NVALS, SFIRSTYR and SLASTYR. Returns true when values were dropped inside
// the series (between its first and last valid value), so that the values
// after them are dated earlier than their records.
bool gather_series(WorkingSet& ws, std::span<const float> column);

// The record (from 0) of the first value dropped inside a series that has
// such a gap.
std::size_t first_gap(std::span<const float> column);

// MNSD of the valid values (those gather_series keeps) of `count` columns
// at once, column c being columns[c * nyears .. c * nyears + nyears), with a
// reduction of 0: means[c] and sdevs[c] are what MNSD gives on the column's
// gathered series, bit for bit. The sums of each column are built in year
// order as MNSD builds them; the columns are summed side by side.
void MNSD_columns(const float* columns, std::size_t nyears, std::size_t count, float* means,
                  float* sdevs);

// Scales the gathered values into SERIES with the factor search.
void scale_series(WorkingSet& ws);
// The same with MEAN and SDEV already found (by MNSD_columns).
void scale_series(WorkingSet& ws, float mean, float sdev);

// The same search made attempt by attempt over every value, as the rule
// reads; scale_series gives the same factor and the same values.
void scale_series_every_attempt(WorkingSet& ws);

}  // namespace driver
