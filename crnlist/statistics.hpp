#pragma once
// What crnlist says about the values of a series, and about a whole file.

#include <cstddef>
#include <cstdint>
#include <span>

namespace crnlist {

// Statistics of the values of one series that were read. Elements of the
// value array that no read filled (see is_unread) are left out.
struct Statistics {
  std::size_t stored = 0;  // values that fit the arrays
  std::size_t read = 0;    // of those, values actually read
  double sum = 0.0;
  double min = 0.0;
  double max = 0.0;
  bool has_depths = false;
  double depth_sum = 0.0;  // over the stored values

  double mean() const { return sum / static_cast<double>(read); }
  double mean_depth() const { return depth_sum / static_cast<double>(stored); }
};

// `values` and `depths` hold the stored values; `depths` is empty when the
// series has no sample depths.
Statistics statistics_of(std::span<const float> values, std::span<const std::int32_t> depths);

// How much of a series the listing shows.
enum class Coverage {
  whole,
  cut_short,   // a headed block whose values ended early or could not be read
  too_long,    // more values than the arrays hold: the first ones are stored
  file_ended,  // the file ends inside the series: what was read of it
  // A series of records that crnlist lists as far as the last value before
  // the first record fault (see record_check.hpp):
  record_cut,    // a record whose line ends inside a value it was read for
  out_of_place,  // a record of another id, or not of the next decade
};

// `count` is TRRW's count of the series' values.
Coverage coverage_of(std::int32_t count, const Statistics& s, bool file_ended);

// Counts over the whole file, for the summary.
struct Totals {
  std::int64_t series = 0;
  std::int64_t values = 0;
  std::int64_t cut_short = 0;
  std::int64_t too_long = 0;
  std::int64_t file_ended = 0;
  std::int64_t record_cut = 0;
  std::int64_t out_of_place = 0;
  // Series whose records stop without an end marker, whatever their mark.
  std::int64_t unended = 0;

  void add(std::int32_t count, Coverage coverage);
  bool some_in_part() const { return cut_short + too_long + file_ended + record_cut + out_of_place > 0; }
};

}  // namespace crnlist
