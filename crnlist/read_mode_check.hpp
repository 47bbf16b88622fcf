#pragma once
// Which read mode the first records of a file call for.
//
// TRRW reads whatever it is asked to: measurement records read as index
// records, or index records read as measurement records, come back as
// series of nonsense (ids with the year's digits, values near 1000), not as
// an error. The two layouts differ where their fields stand:
//
//   index record        id and year in columns 1-10, then ten pairs in
//                       columns 11-80: a value in 4 columns, a sample depth
//                       in 3 (columns 7k+4 to 7k+10 for pair k); the line
//                       reaches column 80
//   measurement record  id and year in columns 1-12, then one to ten values
//                       of 6 columns each (columns 6k+7 to 6k+12), blanks
//                       after the last up to column 72
//
// and every field of a record that TRRW writes is a whole right-justified
// integer (see integer_field.hpp). The year fields of both widen to the left
// for the years from -1000 down, marked by the "-" that stands where the
// narrower field begins. A line is a record of a layout when every one of
// its fields is such an integer in that layout's columns; written records of
// the one layout are not records of the other, since a field of the other
// takes a piece of two fields, with blanks between (a depth of " 10", a
// value of "   50").
//
// The check looks at the first five lines that are records of either layout,
// up to the first line marked as a headed block (whose values may stand in
// any columns), within the first 200 lines: the file's records are index
// records when all of them are index records and none is a measurement
// record, and the other way round. Text lines, blank lines and damaged
// records are passed over. A file that the asked mode reads rightly has its
// records of that layout, so it is never refused.

#include <cstddef>
#include <string_view>

#include "crnlist/listed_series.hpp"

namespace crnlist {

// Which layouts a line is a record of.
struct RecordFit {
  bool index = false;
  bool measurement = false;
};

RecordFit record_fit(std::string_view line);

class ReadModeCheck {
 public:
  // Takes the next line of the file, from its first; false once no more
  // lines are needed.
  bool take(std::string_view line);

  // The layout of the records seen, when it is one of the two alone.
  bool index_records() const { return records_ > 0 && index_ == records_ && measurement_ == 0; }
  bool measurement_records() const { return records_ > 0 && measurement_ == records_ && index_ == 0; }

  // Whether the records seen are of the other layout than the mode's.
  bool refuses(ReadMode mode) const { return mode == ReadMode::index ? measurement_records() : index_records(); }

 private:
  std::size_t lines_ = 0;
  std::size_t records_ = 0;
  std::size_t index_ = 0;
  std::size_t measurement_ = 0;
  bool done_ = false;
};

}  // namespace crnlist
