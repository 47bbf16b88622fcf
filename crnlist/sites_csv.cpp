/*
 * Builds each series' row in a string and hands it to the stream whole, after the constructor has
 * written the heading; the stream is held by reference and must outlive the object.
 */
#include "crnlist/sites_csv.hpp"

#include <ostream>
#include <string>

#include "crnlist/csv_field.hpp"
#include "crnlist/table.hpp"

namespace crnlist {

SitesCsv::SitesCsv(std::ostream& out) : out_(out) {
  out_ << "file,series,id,region,latitude,longitude,first,last,values,variable,grid_point,recon_file\n";
}

void SitesCsv::add(const ListedSeries& s) {
  const TableCells cells = table_cells(s, true);
  const SiteText site = site_text(s.site);
  std::string row;
  append_csv_field(row, s.file);
  row += ',' + cells[column::no] + ',';
  append_csv_field(row, cells[column::id]);
  row += ',';
  append_csv_field(row, site.region);
  row += ',' + site.latitude + ',' + site.longitude + ',' + cells[column::first] + ',' + cells[column::last] + ',' +
         cells[column::values] + ',';
  if (s.site != nullptr) {
    append_csv_field(row, s.site->variable);
    row += ',' + std::to_string(s.site->grid_point) + ',';
    append_csv_field(row, s.site->recon_file);
  } else {
    // The comma after the values is already in place, so two more leave three empty fields and
    // keep twelve columns.
    row += ",,";
  }
  row += '\n';
  out_ << row;
}

}  // namespace crnlist
