#include "crnlist/read_mode_check.hpp"

#include "crnlist/integer_field.hpp"

namespace crnlist {

namespace {

constexpr std::size_t records_looked_at = 5;
constexpr std::size_t lines_looked_at = 200;

constexpr std::size_t index_length = 80;
constexpr std::size_t measurement_length = 72;

// Columns from..to (from 1) of a line, blanks where the line is shorter.
std::string_view columns(std::string_view line, std::size_t from, std::size_t to) {
  if (from > line.size()) return {};
  return line.substr(from - 1, to - from + 1);
}

bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// The last column of the id: the year field widens to the left by one
// column where the "-" of a 5-column year stands, by two for a 6-column year
// (index records: "-" in column 6, else in column 5).
std::size_t id_end(std::string_view line, std::size_t year_end) {
  const std::size_t narrow = year_end - 4;  // the id's end before a 4-column year
  if (line.size() >= narrow && line[narrow - 1] == '-') return narrow - 1;
  if (line.size() >= narrow - 1 && line[narrow - 2] == '-') return narrow - 2;
  return narrow;
}

bool index_record(std::string_view line) {
  if (line.size() < index_length) return false;
  if (!is_number(columns(line, id_end(line, 10) + 1, 10))) return false;
  for (std::size_t k = 1; k <= 10; ++k)
    if (!is_number(columns(line, 7 * k + 4, 7 * k + 7)) || !is_number(columns(line, 7 * k + 8, 7 * k + 10)))
      return false;
  return true;
}

bool measurement_record(std::string_view line) {
  if (line.size() > measurement_length) line = line.substr(0, measurement_length);
  if (!is_number(columns(line, id_end(line, 12) + 1, 12))) return false;
  std::size_t k = 1;
  while (k <= 10 && line.size() >= 6 * k + 12 && is_number(columns(line, 6 * k + 7, 6 * k + 12))) ++k;
  return k > 1 && blank(columns(line, 6 * k + 7, measurement_length));
}

}  // namespace

RecordFit record_fit(std::string_view line) { return {index_record(line), measurement_record(line)}; }

bool ReadModeCheck::take(std::string_view line) {
  if (done_) return false;
  ++lines_;
  if (line.size() >= 80 && line[79] == '#') {
    done_ = true;
    return false;
  }
  const RecordFit fit = record_fit(line);
  if (fit.index || fit.measurement) {
    ++records_;
    if (fit.index) ++index_;
    if (fit.measurement) ++measurement_;
  }
  done_ = records_ == records_looked_at || lines_ == lines_looked_at;
  return !done_;
}

}  // namespace crnlist
