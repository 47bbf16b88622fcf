#pragma once
// One CSV row per series, with its site:
//
//   file,series,id,region,latitude,longitude,first,last,values,variable,grid_point,recon_file
//
// `file`, `series` and `id` as in the values export, `first`, `last` and
// `values` as in the table (the years and the number of values listed); the
// others are the fields of the header line that fauxcrn wrote before the
// series (see site_header.hpp): the region id, the coordinates in decimal
// degrees, the variable ("PDSI"), the grid point number and the name of the
// reconstruction file as the header shows it. A series without such a header
// has those fields empty, a coordinate whose degrees are asterisks too.
// Joined to the values export by file and series.

#include <iosfwd>

#include "crnlist/listed_series.hpp"

namespace crnlist {

class SitesCsv final : public SeriesOutput {
 public:
  explicit SitesCsv(std::ostream& out);  // writes the heading row
  void add(const ListedSeries& s) override;

 private:
  std::ostream& out_;
};

}  // namespace crnlist
