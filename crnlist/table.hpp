#pragma once
// The table of series: one line per series (number, id, first and last
// year, number of values, mean, minimum and maximum, mean sample depth, and
// a note for a series listed in part), and the summary that closes it.

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>

#include "crnlist/listed_series.hpp"

namespace crnlist {

// The cells of one line of the table, as text: an empty cell stands where a
// series has nothing to show (the table shows "-"). Values have 3 decimals,
// the mean depth 2.
namespace column {
enum : std::size_t { no, id, first, last, values, mean, min, max, depth, note, count };
}  // namespace column
inline constexpr std::size_t column_count = column::count;
using TableCells = std::array<std::string, column_count>;

extern const std::array<std::string_view, column_count> column_names;

// The id is given without the blanks of its field when `trim_id` is set.
TableCells table_cells(const ListedSeries& s, bool trim_id);

// The table in fixed columns, written to a stream as the series come.
class TextTable final : public SeriesOutput {
 public:
  explicit TextTable(std::ostream& out);  // writes the heading
  void add(const ListedSeries& s) override;

 private:
  std::ostream& out_;
};

// The summary: the number of series and of values, and a line for each kind
// of series listed in part.
void write_summary(std::ostream& out, const Totals& t);

}  // namespace crnlist
