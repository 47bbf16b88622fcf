#pragma once
// What the data look like. The coordinate and reconstruction files are read
// as they stand; some things in them are read without error and yet are
// seldom what their author meant, and some series come out in a form the
// chronology file cannot carry back:
//   - in the coordinate file: lines that could not be read, records spread
//     over lines, lines with more than two numbers, empty entries, a last
//     record the file ends inside, coordinates out of range, coordinates
//     between -1 and 0 whose sign the header line cannot show, no grid
//     points;
//   - in the reconstruction file: a title line that reads as a year record,
//     no year records, years that are not consecutive, year lines with more
//     entries than a record takes, values left empty, a year record the file
//     ends inside, a last line without its line end, missing values inside a
//     series (the values after them are dated a year early for each one),
//     grid points without a single value, values far outside their series;
//   - in the chronology file: index values and years its records cannot
//     hold, so that it would not read back whole;
//   - the region id: a blank in it is a blank in the output names.
//
// Each kind is counted as it is met, at the cost of a comparison per record
// or per grid point, with its first occurrence (or first few) and its line
// in the file, and told as one summary line beginning "fauxcrn: warning:" on
// the error stream: after the reconstruction is read, and again at the end
// of the conversion. Nothing here changes the dialogue, the files or the
// exit status.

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
  // Grid point `grid_point` (from 1) was read from the record at `place`.
  void grid_point(std::int32_t grid_point, float lat, float lon, bool latitude_first,
                  const textio::ListPlace& place) {
    if (place.first_line != place.last_line || place.entries_left || place.nulls != 0 ||
        !(is_latitude(lat) && is_longitude(lon)) || hides_sign(lat) || hides_sign(lon)) {
      unusual_grid_point(grid_point, lat, lon, latitude_first, place);
    }
  }
  // The coordinate file ended; `place` is where its last read stood.
  void coordinate_file_ended(const textio::ListPlace& place) {
    if (place.first_line != 0) coordinate_record_cut(place);
  }

  // The reconstruction file's name as the user gave it, and the number of
  // values a year record takes.
  void reconstruction_file(std::string name, std::int32_t ngrid);
  // A NetCDF file gives the grid points and the years: its warnings name it,
  // and places in it are years, not lines.
  void netcdf_file(std::string name, std::int32_t ngrid);
  // The title line, the file's line `line`: whether it reads as a year record.
  void title_line(std::string_view text, std::int64_t line);
  // Year record `number` (from 1) was read with `year`; `first_year` is the
  // year of record 1.
  void year_record(std::int32_t number, std::int32_t year, std::int32_t first_year,
                   const textio::ListPlace& place) {
    record_lines_.push_back(place.first_line);
    if (std::int64_t{year} != std::int64_t{first_year} + number - 1) out_of_step(number, year, first_year, place);
    if (place.entries_left) entries_left(place);
    if (place.nulls != 0) values_left_empty(place);
  }
  // The reconstruction file ended; `place` is where its last read stood and
  // `last` its last line.
  void reconstruction_file_ended(const textio::ListPlace& place, const textio::Io::LineShape& last);
  // Year record `number` could not be read: its file, line and entry on the
  // error stream, then the summary of what was met before it.
  void unreadable_year_record(textio::Io& io, std::int32_t number, const textio::ListPlace& place) const;

  // The output files as they are named, and the region id they are named
  // after.
  void output_files(std::string_view region, std::string headers, std::string chronology);
  // Grid point `grid_point` has missing values inside its series, the first
  // at year record `record` (from 0), dated `year`.
  void series_with_gap(std::int32_t grid_point, std::size_t record, std::int32_t year);
  // Grid point `grid_point` has not a single value.
  void series_without_values(std::int32_t grid_point);
  // The value `value` of grid point `grid_point`, at year record `record`
  // (from 0) dated `year`, lies far outside its series.
  void far_value(std::int32_t grid_point, std::size_t record, std::int32_t year, float value);
  // The index value `value` of grid point `grid_point`, in `year` of its
  // series, has no form in the chronology file that reads back; `thousandths`
  // is its integer form (the lowest 32-bit integer for none).
  void unreadable_index_value(std::int32_t grid_point, std::int64_t year, float value, std::int32_t thousandths);
  // The series of grid point `grid_point` runs from `first` to `last`, years
  // that its records cannot carry.
  void unreadable_years(std::int32_t grid_point, std::int32_t first, std::int32_t last);

  // The summary lines, one per kind met; none for a clean dataset. `nyears`
  // is the number of year records read; with `complete` false the reading
  // stopped early, and no year records is nothing to tell.
  std::vector<std::string> summary(std::int32_t nyears, bool complete = true) const;
  void report(textio::Io& io, std::int32_t nyears, bool complete = true) const;

 private:
  // One kind of finding: how often it was met and the first occurrences, as
  // the summary names them.
  struct Tally {
    std::int64_t count = 0;
    std::vector<std::string> named;
    // Counts one more; true when it is to be named, `limit` being the number
    // of occurrences the summary names.
    bool add(std::size_t limit = 1) {
      ++count;
      return named.size() < limit;
    }
  };
  static constexpr std::size_t listed = 5;  // occurrences named where a summary lists them

  static bool is_latitude(float x) { return x >= -90.0f && x <= 90.0f; }
  static bool is_longitude(float x) { return x >= -360.0f && x <= 360.0f; }
  // The header line's degrees and minutes show no sign for a coordinate
  // between -1 and 0.
  static bool hides_sign(float x) { return x < 0.0f && x > -1.0f; }

  void passed_over(std::int64_t line);
  void unusual_grid_point(std::int32_t grid_point, float lat, float lon, bool latitude_first,
                          const textio::ListPlace& place);
  void coordinate_record_cut(const textio::ListPlace& place);
  void out_of_step(std::int32_t number, std::int32_t year, std::int32_t first_year,
                   const textio::ListPlace& place);
  void entries_left(const textio::ListPlace& place);
  void values_left_empty(const textio::ListPlace& place);
  std::int64_t record_line(std::size_t record) const;
  // " at line N" for year record `record` of a text file; nothing for others.
  std::string at_line(std::size_t record) const;

  std::string coordinate_name_, reconstruction_name_;
  std::int32_t ngrid_ = 0;
  bool reconstruction_read_ = false;
  bool lines_ = true;  // places in the input are lines of text
  std::string region_, headers_name_, chronology_name_;

  Tally passed_over_, spread_records_, extra_numbers_, empty_coordinates_, coordinate_cut_, out_of_range_,
      sign_hidden_;
  Tally title_record_, out_of_step_, entries_left_, empty_values_, record_cut_, no_line_end_;
  Tally gapped_, without_values_, far_values_;
  Tally unreadable_values_, unreadable_years_;

  std::vector<std::int64_t> record_lines_;  // the line of each year record's first entry
};

}  // namespace driver
