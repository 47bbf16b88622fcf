#pragma once
// The table as CSV: a heading row (no,id,first,last,values,mean,min,max,
// depth,note), then one row per series with the numbers of the table,
// without padding; an empty field where the table shows "-", and the note
// of a series listed in part in the last column.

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
