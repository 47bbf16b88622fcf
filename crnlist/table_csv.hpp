#pragma once
// The table as CSV: a heading row
//
//   file,no,id,region,latitude,longitude,first,last,values,mean,min,max,depth,note
//
// then one row per series of every file listed: the series file as named,
// the numbers of the table without padding, an empty field where the table
// shows "-", and the note of a series listed in part in the last column.
// Region, latitude and longitude are those of the series' site (see
// site_header.hpp), empty for a series without one.

#include <iosfwd>

#include "crnlist/listed_series.hpp"

namespace crnlist {

class CsvTable final : public SeriesOutput {
 public:
  explicit CsvTable(std::ostream& out);  // writes the heading row
  void add(const ListedSeries& s) override;

 private:
  std::ostream& out_;
};

}  // namespace crnlist
