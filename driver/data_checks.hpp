#pragma once
// What the data look like. The coordinate and reconstruction files are read
// as they stand; some things in them are read without error and yet are
// seldom what their author meant: year records that are not consecutive
// years (shifted columns, missing, repeated or descending years), year lines
// with more entries than the year and one value per grid point, missing
// values inside a grid point's series (the values after them are dated a
// year early for each one), coordinate lines that could not be read, a grid
// without points or a reconstruction without years.
//
// Each kind is counted as it is met, at the cost of a comparison per record
// or a flag per grid point, with its first occurrence and its line in the
// file, and told as one summary line beginning "fauxcrn: warning:" on the
// error stream: after the reconstruction is read, and again at the end of
// the conversion. Nothing here changes the dialogue, the files or the exit
// status.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/free_form.hpp"
#include "textio/io.hpp"

namespace driver {

class DataChecks {
 public:
  // The coordinate file's name as the user gave it, which the warnings and
  // errors about it show.
  void coordinate_file(std::string name);
  // A coordinate record that could not be read, at `line`. Lines before the
  // first readable record are headings and are not counted.
  void coordinate_line_passed_over(std::int32_t records_so_far, std::int64_t line) {
    if (records_so_far > 0) passed_over(line);
  }

  // The reconstruction file's name as the user gave it, and the number of
  // values a year record takes.
  void reconstruction_file(std::string name, std::int32_t ngrid);
  // Year record `number` (from 1) was read with `year`; `first_year` is the
  // year of record 1.
  void year_record(std::int32_t number, std::int32_t year, std::int32_t first_year,
                   const textio::ListPlace& place) {
    record_lines_.push_back(place.first_line);
    if (std::int64_t{year} != std::int64_t{first_year} + number - 1) out_of_step(number, year, first_year, place);
    if (place.entries_left) entries_left(place);
  }
  // Year record `number` could not be read: its file, line and entry on the
  // error stream, then the summary of what was met before it.
  void unreadable_year_record(textio::Io& io, std::int32_t number, const textio::ListPlace& place) const;

  // Grid point `grid_point` has missing values inside its series, the first
  // at year record `record` (from 0), dated `year`.
  void series_with_gap(std::int32_t grid_point, std::size_t record, std::int32_t year);

  // The summary lines, one per kind met; none for a clean dataset. `nyears`
  // is the number of year records read; with `complete` false the reading
  // stopped early, and no year records is nothing to tell.
  std::vector<std::string> summary(std::int32_t nyears, bool complete = true) const;
  void report(textio::Io& io, std::int32_t nyears, bool complete = true) const;

 private:
  void passed_over(std::int64_t line);
  void out_of_step(std::int32_t number, std::int32_t year, std::int32_t first_year,
                   const textio::ListPlace& place);
  void entries_left(const textio::ListPlace& place);

  std::string coordinate_name_, reconstruction_name_;
  std::int32_t ngrid_ = 0;
  bool reconstruction_read_ = false;

  std::int64_t passed_over_ = 0, first_passed_over_line_ = 0;

  std::vector<std::int64_t> record_lines_;  // the line of each year record's first entry
  std::int64_t out_of_step_ = 0, first_out_of_step_line_ = 0;
  std::int32_t first_out_of_step_year_ = 0;
  std::int64_t first_out_of_step_expected_ = 0;
  std::int64_t entries_left_ = 0, first_entries_left_line_ = 0;

  struct Gap {
    std::int32_t grid_point;
    std::int32_t year;
    std::int64_t line;
  };
  static constexpr std::size_t gaps_named = 5;
  std::int64_t gapped_ = 0;
  std::vector<Gap> first_gaps_;  // at most gaps_named
};

}  // namespace driver
