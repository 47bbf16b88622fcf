#include "crnlist/table_csv.hpp"

#include <ostream>
#include <string>

#include "crnlist/csv_field.hpp"
#include "crnlist/table.hpp"

namespace crnlist {

namespace {

template <typename Cells>
void write_row(std::ostream& out, const Cells& cells) {
  std::string row;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) row += ',';
    append_csv_field(row, cells[i]);
  }
  row += '\n';
  out << row;
}

}  // namespace

CsvTable::CsvTable(std::ostream& out) : out_(out) { write_row(out_, column_names); }

void CsvTable::add(const ListedSeries& s) { write_row(out_, table_cells(s, true)); }

}  // namespace crnlist
