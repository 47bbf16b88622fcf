/*
 * Turns a listed series into text cells and lays them out as a line of fixed columns. table_cells
 * decides what each cell says and leaves a cell empty where there is nothing to show; text_line
 * then handles only widths, blanks and the "-" for an empty cell. The heading goes through the
 * same text_line, which keeps it aligned with the rows. write_summary works from the totals alone.
 */
#include "crnlist/table.hpp"

#include <ostream>
#include <string_view>

#include "crnlist/number_text.hpp"
#include "textio/trim_blanks.hpp"

namespace crnlist {

namespace {

constexpr int value_decimals = 3;
constexpr int depth_decimals = 2;

// Column widths of the text table; every column but the id is
// right-justified, and two blanks stand between the number and the id.
constexpr std::array<std::size_t, column_count> widths = {6, 8, 8, 8, 9, 11, 11, 11, 9, 0};

// Builds one line from left to right; each call returns the object so that calls can be chained. A
// text wider than its column is written whole and pushes the rest of the line to the right.
class Line {
 public:
  Line& right(std::string_view text, std::size_t width) {
    // The test comes before the subtraction because the sizes are unsigned: a longer text would
    // wrap round to a huge number of blanks.
    if (text.size() < width) line_.append(width - text.size(), ' ');
    line_ += text;
    return *this;
  }
  Line& left(std::string_view text, std::size_t width) {
    line_ += text;
    if (text.size() < width) line_.append(width - text.size(), ' ');
    return *this;
  }
  Line& text(std::string_view s) {
    line_ += s;
    return *this;
  }
  const std::string& str() const { return line_; }

 private:
  std::string line_;
};

// A table line from its cells: "-" for an empty cell.
std::string text_line(const std::array<std::string_view, column_count>& cells) {
  using namespace column;
  Line l;
  l.right(cells[no], widths[no]).text("  ").left(cells[id], widths[id]);
  // Relies on the enum's order, in which first to depth are neighbours; number, id and note are
  // laid out separately. The note gets no "-" when empty, so the line of a whole series ends at
  // the depth.
  for (std::size_t c = first; c <= depth; ++c) l.right(cells[c].empty() ? "-" : cells[c], widths[c]);
  if (!cells[note].empty()) l.text("  ").text(cells[note]);
  return l.str();
}

}  // namespace

// Must stand in the order of the column enum, whose values index this array.
const std::array<std::string_view, column_count> column_names = {"no",  "id",  "first", "last",  "values",
                                                                  "mean", "min", "max",  "depth", "note"};

TableCells table_cells(const ListedSeries& s, bool trim_id) {
  using namespace column;
  TableCells c;
  c[no] = std::to_string(s.number);
  c[id] = trim_id ? textio::trim_blanks(s.id) : s.id;
  c[first] = std::to_string(s.first);
  // The sum is made in 64 bits so that a large count cannot overflow it. The first year counts as
  // one of the values: 1901 with 100 values ends in 2000.
  if (s.count > 0) c[last] = std::to_string(static_cast<std::int64_t>(s.first) + s.count - 1);
  c[values] = std::to_string(s.count);
  const Statistics& st = s.stats;
  // With no value read the mean would be 0 divided by 0, so all three cells stay empty.
  if (st.read > 0) {
    c[mean] = fixed_text(st.mean(), value_decimals);
    c[min] = fixed_text(st.min, value_decimals);
    c[max] = fixed_text(st.max, value_decimals);
  }
  if (st.has_depths) c[depth] = fixed_text(st.mean_depth(), depth_decimals);
  switch (s.coverage) {
    case Coverage::whole:
      break;
    case Coverage::cut_short:
      // Sets the values read against the count of the series, as in "40 of 100", while the
      // too_long note uses the values stored.
      c[note] = "cut short: " + std::to_string(st.read) + " of " + std::to_string(s.count) + " values read";
      break;
    case Coverage::too_long:
      c[note] = "too long: " + std::to_string(st.stored) + " of " + std::to_string(s.count) + " values stored";
      break;
    case Coverage::file_ended:
      c[note] = "cut short: the file ends inside the series";
      break;
    case Coverage::record_cut:
      c[note] = "cut short: the record at line " + std::to_string(s.fault_line) + " ends inside a value";
      break;
    case Coverage::out_of_place:
      c[note] = "records out of place at line " + std::to_string(s.fault_line);
      break;
  }
  return c;
}

TextTable::TextTable(std::ostream& out) : out_(out) {
  std::array<std::string_view, column_count> heading = column_names;
  // Blanked in a copy of the names, so the text heading ends at "depth" while column_names keeps
  // "note" for other users.
  heading[column::note] = {};
  out_ << text_line(heading) << '\n';
}

void TextTable::add(const ListedSeries& s) {
  const TableCells c = table_cells(s, false);
  std::array<std::string_view, column_count> cells;
  // The views point into the strings of `c`, which must live until the line is written.
  for (std::size_t i = 0; i < column_count; ++i) cells[i] = c[i];
  out_ << text_line(cells) << '\n';
}

// The first line is always written; each of the others appears only when its count is above zero.
void write_summary(std::ostream& out, const Totals& t) {
  out << t.series << " series, " << t.values << " values\n";
  if (t.too_long > 0)
    out << t.too_long << " series too long for the arrays of " << capacity
        << " values, listed with statistics of the values stored\n";
  if (t.cut_short > 0)
    out << t.cut_short << " headed block" << (t.cut_short == 1 ? "" : "s")
        << " cut short, listed with statistics of the values read\n";
  if (t.file_ended > 0)
    out << t.file_ended << " series cut short by the end of the file, listed with the values read\n";
  if (t.record_cut > 0)
    out << t.record_cut << " series cut short inside a record, listed as far as the last whole value\n";
  if (t.out_of_place > 0)
    out << t.out_of_place << " series with records out of place, listed as far as the record before\n";
}

}  // namespace crnlist
