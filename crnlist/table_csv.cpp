#include "crnlist/table_csv.hpp"

#include <ostream>
#include <string>

#include "crnlist/csv_field.hpp"
#include "crnlist/table.hpp"

namespace crnlist {

// Writes CSV rows from the same cells as the text table, with the file in front and the three site
// fields put in after the id.
CsvTable::CsvTable(std::ostream& out) : out_(out) {
  std::string row = "file,";
  for (std::size_t i = 0; i < column_count; ++i) {
    row += column_names[i];
    // The site names bring their own commas on both sides; the last column ends the row instead of
    // adding a comma.
    row += i == column::id ? ",region,latitude,longitude," : i + 1 < column_count ? "," : "\n";
  }
  out_ << row;
}

void CsvTable::add(const ListedSeries& s) {
  const TableCells cells = table_cells(s, true);
  const SiteText site = site_text(s.site);
  std::string row;
  append_csv_field(row, s.file);
  for (std::size_t i = 0; i < column_count; ++i) {
    row += ',';
    append_csv_field(row, cells[i]);
    // Has to match the place of the site names in the heading, or the later fields would shift
    // under the wrong names.
    if (i == column::id) {
      row += ',';
      append_csv_field(row, site.region);
      row += ',' + site.latitude + ',' + site.longitude;
    }
  }
  row += '\n';
  out_ << row;
}

}  // namespace crnlist
