#include "driver/data_checks.hpp"

#include <cstdio>
#include <utility>

namespace driver {

namespace {

constexpr std::string_view warning = "fauxcrn: warning: ";

std::string number(std::int64_t n) { return std::to_string(n); }

// The series id of a grid point, as its header line shows it.
std::string series_id(std::int32_t grid_point) {
  std::string id = "GP0000";
  const std::string digits = number(grid_point);
  if (digits.size() <= id.size()) id.replace(id.size() - digits.size(), digits.size(), digits);
  return id;
}

// An entry as the error stream shows it: in quotes, with every byte that is
// not a printable character written as \xNN, and cut after its first
// characters when it is longer.
std::string quoted_entry(const textio::ListPlace& place) {
  std::string text = "\"";
  for (char c : place.bad_entry) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  if (place.bad_entry_size > place.bad_entry.size()) {
    text += "...\" (" + number(static_cast<std::int64_t>(place.bad_entry_size)) + " characters)";
  } else {
    text += '"';
  }
  return text;
}

}  // namespace

void DataChecks::coordinate_file(std::string name) { coordinate_name_ = std::move(name); }

void DataChecks::passed_over(std::int64_t line) {
  if (passed_over_++ == 0) first_passed_over_line_ = line;
}

void DataChecks::reconstruction_file(std::string name, std::int32_t ngrid) {
  reconstruction_name_ = std::move(name);
  ngrid_ = ngrid;
  reconstruction_read_ = true;
}

void DataChecks::out_of_step(std::int32_t number, std::int32_t year, std::int32_t first_year,
                             const textio::ListPlace& place) {
  if (out_of_step_++ > 0) return;
  first_out_of_step_line_ = place.first_line;
  first_out_of_step_year_ = year;
  first_out_of_step_expected_ = std::int64_t{first_year} + number - 1;
}

void DataChecks::entries_left(const textio::ListPlace& place) {
  if (entries_left_++ == 0) first_entries_left_line_ = place.last_line;
}

void DataChecks::series_with_gap(std::int32_t grid_point, std::size_t record, std::int32_t year) {
  ++gapped_;
  if (first_gaps_.size() == gaps_named) return;
  const std::int64_t line = record < record_lines_.size() ? record_lines_[record] : 0;
  first_gaps_.push_back({grid_point, year, line});
}

void DataChecks::unreadable_year_record(textio::Io& io, std::int32_t number,
                                        const textio::ListPlace& place) const {
  io.note("fauxcrn: error: " + reconstruction_name_ + ": line " + driver::number(place.last_line) +
          ": year record " + driver::number(number) + " cannot be read at the entry " + quoted_entry(place) +
          " (a year is a whole number, a value a decimal number)");
  report(io, number - 1, false);
}

std::vector<std::string> DataChecks::summary(std::int32_t nyears, bool complete) const {
  std::vector<std::string> lines;
  const std::string coordinates = std::string(warning) + coordinate_name_ + ": ";
  const std::string reconstruction = std::string(warning) + reconstruction_name_ + ": ";
  if (passed_over_ > 0) {
    lines.push_back(coordinates + "coordinate lines passed over because they could not be read: " +
                    number(passed_over_) + ", the first at line " + number(first_passed_over_line_));
  }
  if (ngrid_ == 0) lines.push_back(coordinates + "no grid points");
  if (!reconstruction_read_) return lines;

  if (complete && nyears == 0) lines.push_back(reconstruction + "no year records");
  if (out_of_step_ > 0) {
    lines.push_back(reconstruction + "year records that are not consecutive years: " + number(out_of_step_) +
                    ", the first at line " + number(first_out_of_step_line_) + " (year " +
                    number(first_out_of_step_year_) + ", expected " + number(first_out_of_step_expected_) +
                    "); every record is dated as the first year plus its number");
  }
  if (entries_left_ > 0) {
    const std::string values = ngrid_ == 0   ? std::string()
                               : ngrid_ == 1 ? std::string(" and 1 value")
                                             : " and " + number(ngrid_) + " values";
    lines.push_back(reconstruction + "year lines with more entries than the year" + values + ": " +
                    number(entries_left_) + ", the first at line " + number(first_entries_left_line_) +
                    "; the extra entries are passed over");
  }
  if (gapped_ > 0) {
    std::string named;
    for (const Gap& gap : first_gaps_) {
      if (!named.empty()) named += ", ";
      named += series_id(gap.grid_point) + " in " + number(gap.year) + " at line " + number(gap.line);
    }
    if (gapped_ > static_cast<std::int64_t>(first_gaps_.size())) named += ", ...";
    lines.push_back(reconstruction + "grid points with missing values inside their series: " + number(gapped_) +
                    " (first gap: " + named + "); the values after a gap are dated as if there were none");
  }
  return lines;
}

void DataChecks::report(textio::Io& io, std::int32_t nyears, bool complete) const {
  for (const std::string& line : summary(nyears, complete)) io.note(line);
}

}  // namespace driver
