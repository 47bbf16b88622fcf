#pragma once
// Faux-chronology scaling: a grid point's column of reconstructed values
// becomes a series of index values around 1.0. Missing values are dropped,
// the rest standardised with their own mean and standard deviation, and then
// squeezed around 1.0 by a factor that starts at 0.2 and is lowered by 0.01
// until no value is negative. All arithmetic is 32-bit floating point, each
// operation rounded on its own, in the order written here.

#include <cstddef>
#include <cstdint>
#include <span>

#include "driver/missing_value.hpp"

namespace driver {

inline constexpr std::int32_t faux_sample_depth = 10;

// MNSD: mean and standard deviation of the first `n` values (n is cut to the
// array's length). `reduction` is the number of degrees of freedom taken away
// in addition to the one the mean takes: 0 gives the sample deviation.
void MNSD(std::span<const float> values, std::int32_t n, float& mean, float& sdev,
          std::int32_t reduction);


// One grid point's series as gathered from its column: its valid values in
// year order, a dropped value leaving no gap, and the years they are dated.
struct GatheredSeries {
  std::span<const float> values;  // NVALS values
  std::int32_t SFIRSTYR = 0, SLASTYR = 0;
  // Values were dropped inside the series (between its first and last valid
  // value), so that the values after them are dated earlier than their
  // records.
  bool gapped = false;
};

// Gathers the valid values of `column` (a grid point's values for year
// records 1 to NYEARS, the first dated `first_year`) into the front of
// `into`, which has room for the whole column. A column without a valid
// value gives an empty range that starts at `first_year`.
// A column known to hold no dropped value (`none_dropped`) is its own series,
// taken as it stands without a copy.
GatheredSeries gather_series(std::span<const float> column, std::int32_t first_year, std::span<float> into,
                             bool none_dropped = false);

// The record (from 0) of the first value dropped inside a series that has
// such a gap.
std::size_t first_gap(std::span<const float> column);

// The lowest and the highest of a series' gathered values.
struct Extremes {
  float low = 0, high = 0;
};

// MNSD of the valid values (those gather_series keeps) of `count` columns
// at once, column c being columns[c * nyears .. c * nyears + nyears), with a
// reduction of 0: means[c] and sdevs[c] are what MNSD gives on the column's
// gathered series, bit for bit. The sums of each column are built in year
// order as MNSD builds them; the columns are summed side by side.
// `none_dropped`, where given, tells of each column whether none of its
// values is dropped, which spares the test of each value. `extremes`, where
// given, receives the lowest and the highest valid value of each column
// that has one, found in the same sweep.
void MNSD_columns(const float* columns, std::size_t nyears, std::size_t count, float* means, float* sdevs,
                  const bool* none_dropped = nullptr, Extremes* extremes = nullptr);

// A series scaled around 1.0, and the figures the scaling found.
struct ScaledSeries {
  std::span<const float> SERIES;  // the scaled values, one per gathered value
  float MEAN = 0, SDEV = 0, FACTOR = 0;
  // The lowest and the highest of the gathered values and of the scaled
  // ones, for a series of one value or more.
  float gathered_low = 0, gathered_high = 0, series_low = 0, series_high = 0;
};

// Scales the gathered values into the front of `into` with the factor
// search, their mean and deviation already found (by MNSD_columns). A single
// value, or values that are all equal, have no usable deviation: every value
// stands at the mean and is handed on as 1.0. No values: nothing is scaled,
// and FACTOR is 0.2.
// `extremes`, where given, are the lowest and highest gathered value, found
// by MNSD_columns; otherwise they are looked for here.
ScaledSeries scale_series(std::span<const float> gathered, float mean, float sdev, std::span<float> into,
                          const Extremes* extremes = nullptr);

}  // namespace driver
