/*
 * Gathers the oddities met while input is read and converted, and turns them into warning lines.
 * The recording methods raise a Tally's count and store a finished text for the first occurrence,
 * or the first five; summary() later fits those texts into sentences and report() passes them to
 * io.note. File names, the number of grid points and the switch between lines and years are shared
 * state, so reconstruction_file() or netcdf_file() has to come before the title check and the
 * series findings that use them. summary() clears nothing, so a second report repeats the earlier
 * findings with their counts as they then stand.
 */
#include "driver/data_checks.hpp"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>

#include "driver/error_line.hpp"
#include "driver/series_id.hpp"
#include "textio/decimal.hpp"
#include "textio/string_input.hpp"

namespace driver {

namespace {

constexpr std::string_view warning = "fauxcrn: warning: ";

std::string number(std::int64_t n) { return std::to_string(n); }

// A value as it is shortest written to read back as the same 32-bit float.
std::string float_text(float x) {
  // 32 characters are ample for the shortest form of a float, so the error code of to_chars is not
  // looked at. to_chars writes no terminating null, which is why the string is built up to
  // result.ptr.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, x);
  return std::string(text, result.ptr);
}

// A count of thousandths as a decimal number with three decimals.
std::string thousandths_text(std::int64_t count) {
  // The count is widened to 64 bits, so that even the lowest 32-bit integer can be negated without
  // overflow.
  const std::int64_t magnitude = count < 0 ? -count : count;
  // Adding 1000 keeps the leading zeros of the decimals: for -1005 the magnitude 1005 becomes
  // 2005, whose last three digits give "005", and 1005 / 1000 gives the 1 of "-1.005".
  const std::string digits = number(magnitude + 1000);  // at least four digits
  return (count < 0 ? "-" : "") + number(magnitude / 1000) + "." + digits.substr(digits.size() - 3);
}

// The series id of a grid point, as its header line shows it.
std::string id_of(std::int32_t grid_point) {
  // The array is built into a string from its two ends because its six characters carry no
  // terminating null.
  const std::array<char, 6> id = series_id(grid_point);
  return std::string(id.begin(), id.end());
}

// "1 value", "3 values".
std::string values(std::int64_t n) { return number(n) + (n == 1 ? " value" : " values"); }

// An entry as the error stream shows it: in quotes, with every byte that is
// not a printable character written as \xNN, and cut after its first
// characters when it is longer.
std::string quoted_entry(const textio::ListPlace& place) {
  std::string text = "\"";
  for (char c : place.bad_entry) {
    // Where char is signed, a byte from 0x80 up would be negative: it would pass for a control
    // character and print as more than two hex digits. The cast prevents both.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
      // Room for the backslash, the x, two hex digits and the terminating null.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  // bad_entry may hold only the beginning of the entry, while bad_entry_size is its full length. A
  // cut entry gets its dots inside the closing quote and its true length after it.
  if (place.bad_entry_size > place.bad_entry.size()) {
    text += "...\" (" + number(static_cast<std::int64_t>(place.bad_entry_size)) + " characters)";
  } else {
    text += '"';
  }
  return text;
}

// Whether an entry is a number written with digits: a word that free-form
// reading takes for an infinity or a not-a-number (Name, Inf) is none.
bool is_written_number(std::string_view entry) {
  std::string_view digits = entry;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  // After an optional sign the first character must be a digit or a point, which turns away "Inf"
  // and "Name" before parse_real can accept them. The parsed value itself is not used, only
  // whether parsing succeeded.
  if (digits.empty() || !((digits[0] >= '0' && digits[0] <= '9') || digits[0] == '.')) return false;
  float value = 0.0f;
  return textio::parse_real(entry, -1, value);
}

// The names of the first occurrences, separated by commas, and "..." after
// them when there were more.
template <typename Tally>
std::string named_list(const Tally& t) {
  std::string list;
  for (const std::string& name : t.named) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  // The count goes on rising after the names stop being stored, so 7 findings with 5 names end in
  // ", ...", and exactly 5 findings do not.
  if (t.count > static_cast<std::int64_t>(t.named.size())) list += ", ...";
  return list;
}

}  // namespace

void DataChecks::coordinate_file(std::string name) { coordinate_name_ = std::move(name); }

void DataChecks::passed_over(std::int64_t line) {
  // add() counts each call but returns true only while a name is still wanted, so the text is
  // built for the first line alone.
  if (passed_over_.add()) passed_over_.named.push_back(number(line));
}

// Reached from grid_point() when at least one of its tests holds. Each test is made again here,
// since one record can be unusual in several ways and each way has its own tally.
void DataChecks::unusual_grid_point(std::int32_t grid_point, float lat, float lon, bool latitude_first,
                                    const textio::ListPlace& place) {
  const std::string line = number(place.first_line);
  // add() stands last in this condition and in those below because calling it counts: placed
  // first, it would count grid points that lack the oddity.
  if (place.first_line != place.last_line && spread_records_.add()) {
    spread_records_.named.push_back("lines " + line + " to " + number(place.last_line));
  }
  // What follows the two coordinates counts only when it is a number, so a site name after them
  // gives no warning.
  if (place.entries_left && is_written_number(place.left_entry) && extra_numbers_.add()) {
    extra_numbers_.named.push_back(number(place.last_line));
  }
  if (place.nulls != 0 && empty_coordinates_.add()) empty_coordinates_.named.push_back(line);
  const std::string where = lines_ ? id_of(grid_point) + " at line " + line : id_of(grid_point);
  // A not-a-number fails both comparisons of a range test, so it is reported as out of range too.
  if (!(is_latitude(lat) && is_longitude(lon)) && out_of_range_.add()) {
    std::string hint;
    if (!lines_) {
      // The file says which coordinate is which.
    } else if (is_latitude(lon) && is_longitude(lat)) {
      // The hint names the order that was not chosen. Latitude 120 with longitude 45, read
      // latitude first, would fit when swapped, so "LON LAT, 2" is offered.
      hint = "; read in the other order (" + std::string(latitude_first ? "LON LAT, 2" : "LAT LON, 1") +
             ") they would be in range";
    } else {
      // Reached when swapping does not help: with latitude 500 and longitude 45, 500 is no
      // longitude either.
      hint = "; the other order would not bring them in range either: is a column other than the "
             "coordinates read?";
    }
    out_of_range_.named.push_back(where + " (latitude " + float_text(lat) + ", longitude " + float_text(lon) + ")" + hint);
  }
  if ((hides_sign(lat) || hides_sign(lon)) && sign_hidden_.add()) {
    // A grid point with both signs hidden is counted once, and its latitude is the one shown.
    const bool latitude = hides_sign(lat);
    const float c = latitude ? lat : lon;
    // The cast drops the fraction: -0.5 gives 30 minutes, and -0.26 gives 15 from 15.6.
    const auto minutes = static_cast<std::int32_t>(std::fabs(c) * 60.0f);
    sign_hidden_.named.push_back(where + " (" + (latitude ? "latitude " : "longitude ") + float_text(c) +
                                 " shows as 0 degrees " + number(minutes) + " minutes, as " + float_text(-c) +
                                 " does)");
  }
}

void DataChecks::coordinate_record_cut(const textio::ListPlace& place) {
  if (coordinate_cut_.add()) coordinate_cut_.named.push_back(number(place.first_line));
}

void DataChecks::reconstruction_file(std::string name, std::int32_t ngrid) {
  reconstruction_name_ = std::move(name);
  ngrid_ = ngrid;
  // From here on summary() goes past the coordinate findings to those of the reconstruction and
  // the output files.
  reconstruction_read_ = true;
}

void DataChecks::netcdf_file(std::string name, std::int32_t ngrid) {
  // One file plays both parts, so both names are set. The copy has to come before the move on the
  // next line, which may leave `name` empty.
  coordinate_name_ = name;
  reconstruction_file(std::move(name), ngrid);
  lines_ = false;
}

void DataChecks::title_line(std::string_view text, std::int64_t line) {
  // Read on its own as a year record: a whole number, then a value for every
  // grid point, and nothing more on the line.
  if (ngrid_ < 1) return;
  // The year and the row are scratch targets for the trial read; the row is dropped when the
  // method returns.
  std::int32_t year = 0;
  std::vector<float> row(static_cast<std::size_t>(ngrid_));
  const textio::ListTarget targets[] = {textio::list_int(year), textio::list_floats(row)};
  textio::StringLineInput in(text, 0);
  textio::FreeFormReader reader;
  if (reader.read(in, targets).outcome != textio::Outcome::done) return;
  const textio::ListPlace& place = reader.place();
  // A full read is not enough. With 3 grid points "1900 0.1 0.2 0.3" reads as a record, but the
  // same line with a fourth value, or with an empty entry, is left as a title.
  if (place.last_line != 1 || place.entries_left || place.nulls != 0) return;
  title_record_.add();
  title_record_.named.push_back("(line " + number(line) + ") reads as a year record (year " + number(year) +
                                " and " + values(ngrid_) + ")");
}

// The parameter `number` hides the helper of that name, hence driver::number. Each record is
// measured against the first year, not the record before, so 1400, 1401, 1403, 1404 counts two
// records out of step: one skipped year marks all that follow until the years fit again.
void DataChecks::out_of_step(std::int32_t number, std::int32_t year, std::int32_t first_year,
                             const textio::ListPlace& place) {
  if (!out_of_step_.add()) return;
  out_of_step_.named.push_back(driver::number(place.first_line) + " (year " + driver::number(year) +
                               ", expected " + driver::number(std::int64_t{first_year} + number - 1) + ")");
}

void DataChecks::entries_left(const textio::ListPlace& place) {
  if (entries_left_.add()) entries_left_.named.push_back(number(place.last_line));
}

void DataChecks::values_left_empty(const textio::ListPlace& place) {
  // Place 0 of a year record is its year, which an empty entry leaves at the
  // year before; that shows as years out of step. The values are counted.
  const bool year_empty = place.first_null == 0;
  // The caller has made sure that nulls is not zero, so taking off the year cannot wrap below
  // zero. Three empty entries with the year among them leave two empty values.
  const std::size_t empty_values = place.nulls - (year_empty ? 1 : 0);
  if (empty_values == 0) return;
  // add() is not used here because one record can bring several empty values; the name is stored
  // on the first such record and the count raised by all its values below.
  if (empty_values_.named.empty()) {
    // The first value left empty is named where it is known: after an empty
    // year, the next empty place need not follow it.
    empty_values_.named.push_back(number(place.first_line) +
                                  (year_empty ? "" : " (" + id_of(static_cast<std::int32_t>(place.first_null)) + ")"));
  }
  empty_values_.count += static_cast<std::int64_t>(empty_values);
}

void DataChecks::reconstruction_file_ended(const textio::ListPlace& place, const textio::Io::LineShape& last) {
  if (place.first_line != 0 && record_cut_.add()) {
    // `reached` includes the year: 5 means the year and 4 values. The test for zero keeps the
    // unsigned subtraction from wrapping.
    const std::size_t values_read = place.reached > 0 ? place.reached - 1 : 0;
    record_cut_.named.push_back(number(place.first_line) + " (the year and " + number(static_cast<std::int64_t>(values_read)) +
                                " of " + values(ngrid_) + ")");
  }
  // A line number of 0 is left out, so an input without a last line gets no warning about its line
  // end.
  if (last.number > 0 && !last.ended && no_line_end_.add()) no_line_end_.named.push_back(number(last.number));
}

std::int64_t DataChecks::record_line(std::size_t record) const {
  // `record` counts from 0, in the order year_record() stored the lines. A record without a stored
  // line gives 0 instead of reading past the end.
  return record < record_lines_.size() ? record_lines_[record] : 0;
}

std::string DataChecks::at_line(std::size_t record) const {
  return lines_ ? " at line " + number(record_line(record)) : std::string();
}

void DataChecks::output_files(std::string_view region, std::string headers, std::string chronology) {
  // The region arrives as a view and is copied, so it need not outlive this call.
  region_.assign(region);
  headers_name_ = std::move(headers);
  chronology_name_ = std::move(chronology);
}

void DataChecks::series_with_gap(std::int32_t grid_point, std::size_t record, std::int32_t year) {
  // With the limit `listed`, the first five grid points are named and later ones only counted.
  if (gapped_.add(listed)) {
    gapped_.named.push_back(id_of(grid_point) + " in " + number(year) + at_line(record));
  }
}

void DataChecks::series_without_values(std::int32_t grid_point) {
  if (without_values_.add(listed)) without_values_.named.push_back(id_of(grid_point));
}

void DataChecks::far_value(std::int32_t grid_point, std::size_t record, std::int32_t year, float value) {
  if (far_values_.add(listed)) {
    far_values_.named.push_back(id_of(grid_point) + " in " + number(year) + at_line(record) + ": " + float_text(value));
  }
}

void DataChecks::unreadable_index_value(std::int32_t grid_point, std::int64_t year, float value,
                                        std::int32_t thousandths) {
  if (!unreadable_values_.add(listed)) return;
  // The lowest 32-bit integer marks a value without an integer form, which is shown as the float
  // itself; otherwise 9995 is shown as 9.995.
  const std::string shown = thousandths != INT32_MIN ? thousandths_text(thousandths) : float_text(value);
  unreadable_values_.named.push_back(id_of(grid_point) + " in " + number(year) + ": " + shown);
}

void DataChecks::unreadable_years(std::int32_t grid_point, std::int32_t first, std::int32_t last) {
  if (unreadable_years_.add(listed)) {
    unreadable_years_.named.push_back(id_of(grid_point) + ": " + number(first) + " to " + number(last));
  }
}

void DataChecks::unreadable_year_record(textio::Io& io, std::int32_t number,
                                        const textio::ListPlace& place) const {
  io.note(error_line("year record " + driver::number(number) + " cannot be read at the entry " + quoted_entry(place) +
                         " (a year is a whole number, a value a decimal number)",
                     reconstruction_name_, place.last_line));
  // The record that failed is not counted as read. Passing false keeps a failure at record 1 from
  // also being reported as a file with no year records.
  report(io, number - 1, false);
}

std::vector<std::string> DataChecks::summary(std::int32_t nyears, bool complete) const {
  std::vector<std::string> lines;
  // The three forms of a summary line, for a kind met at least once:
  //   FILE: what: N, the first <first><its first occurrence><after>
  //   FILE: what: N (<open><the first occurrences>)<after>
  //   FILE: <before><the one occurrence><after>
  const auto counted = [&](const std::string& file, const Tally& t, std::string_view what, std::string_view first,
                           std::string_view after) {
    // A count above zero must mean that `named` has an entry, or front() would be undefined; this
    // and `once` below rely on it. Each recording method therefore stores a text whenever its
    // tally first rises.
    if (t.count == 0) return;
    lines.push_back(file + std::string(what) + ": " + number(t.count) + ", the first " + std::string(first) +
                    t.named.front() + std::string(after));
  };
  // Inside this method the name `listed` means this lambda and hides the class constant that
  // limits how many occurrences are stored.
  const auto listed = [&](const std::string& file, const Tally& t, std::string_view what, std::string_view open,
                          std::string_view after) {
    if (t.count == 0) return;
    lines.push_back(file + std::string(what) + ": " + number(t.count) + " (" + std::string(open) + named_list(t) +
                    ")" + std::string(after));
  };
  const auto once = [&](const std::string& file, const Tally& t, std::string_view before, std::string_view after) {
    if (t.count > 0) lines.push_back(file + std::string(before) + t.named.front() + std::string(after));
  };

  const std::string coordinates = std::string(warning) + coordinate_name_ + ": ";
  counted(coordinates, passed_over_, "coordinate lines passed over because they could not be read", "at line ", "");
  counted(coordinates, spread_records_, "coordinate records spread over more than one line", "at ",
          "; a line with one number takes the next line's first number as its second, and every later grid point "
          "shifts");
  counted(coordinates, extra_numbers_, "coordinate lines with more than two numbers", "at line ",
          "; the numbers after the second are passed over, and an id column before the coordinates is read as a "
          "coordinate");
  counted(coordinates, empty_coordinates_, "coordinate records with empty entries (two commas in a row, a slash before the end of a record, r*)",
          "at line ", "; an empty entry keeps the number read before it");
  once(coordinates, coordinate_cut_, "the file ends inside a coordinate record at line ", "; the record is dropped");
  counted(coordinates, out_of_range_,
          "grid points out of range (latitude outside -90 to 90 or longitude outside -360 to 360)", "", "");
  counted(coordinates, sign_hidden_,
          "grid points with a coordinate between -1 and 0, whose minus sign the header line cannot show", "", "");
  if (ngrid_ == 0) lines.push_back(coordinates + "no grid points");
  // Until a reconstruction is named, its file name is empty and the findings below have nothing to
  // refer to.
  if (!reconstruction_read_) return lines;

  const std::string reconstruction = std::string(warning) + reconstruction_name_ + ": ";
  once(reconstruction, title_record_, "the title line ", "; it is taken as the title, and that year is not read");
  // Zero records is a finding only after a complete read; when reading stopped early, it says
  // nothing about the file.
  if (complete && nyears == 0) lines.push_back(reconstruction + "no year records");
  counted(reconstruction, out_of_step_, "year records that are not consecutive years", "at line ",
          "; every record is dated as the first year plus its number");
  // Without grid points a year line takes the year alone, so the values are left out of the
  // wording.
  counted(reconstruction, entries_left_,
          "year lines with more entries than the year" + (ngrid_ == 0 ? std::string() : " and " + values(ngrid_)),
          "at line ", "; the extra entries are passed over");
  counted(reconstruction, empty_values_,
          "values left empty (two commas in a row, a slash before the end of a year record, r*)", "at line ",
          "; each is kept as 0 and converted as data");
  once(reconstruction, record_cut_, "the file ends inside a year record at line ", "; the record is dropped");
  once(reconstruction, no_line_end_, "the last line (line ",
       ") has no line end: the file may have been cut short, and a value cut short reads as another number "
       "(-99.999 cut to -9)");
  listed(reconstruction, gapped_, "grid points with missing values inside their series", "first gap: ",
         "; the values after a gap are dated as if there were none");
  listed(reconstruction, without_values_, "grid points without a single value", "",
         "; they get a header line and no records");
  listed(reconstruction, far_values_, "values more than 10 standard deviations from the mean of the rest of their series",
         "", lines_ ? "; a fill value other than the marker -99.999 is converted as data"
                    : "; a fill value that neither _FillValue nor missing_value names is converted as data");

  const std::string chronology = std::string(warning) + chronology_name_ + ": ";
  listed(chronology, unreadable_values_, "index values the chronology records cannot hold", "",
         "; from 9.990 to 9.999 a value reads back as the end of its series, and from 10.000 on (or below -0.999) "
         "it is written as asterisks, so the chronology will not read back whole");
  listed(chronology, unreadable_years_, "series with years the chronology records cannot hold (they hold -999 to 9998)",
         "", "; the chronology will not read back whole");
  // This finding has no tally: it is worked out from the stored region id at each call, and comes
  // last.
  if (region_.find(' ') != std::string::npos) {
    lines.push_back(std::string(warning) + "the region id '" + region_ + "' holds a blank: the output files are named '" +
                    headers_name_ + "' and '" + chronology_name_ + "'");
  }
  return lines;
}

void DataChecks::report(textio::Io& io, std::int32_t nyears, bool complete) const {
  // Each finding is passed to io.note as a line of its own, in the order summary() built them:
  // coordinates, reconstruction, chronology, region id.
  for (const std::string& line : summary(nyears, complete)) io.note(line);
}

}  // namespace driver
