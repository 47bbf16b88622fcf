#pragma once
// An observer of the data records that TRRW's read modes take into a series.
//
// TRRW reads a series record by record and takes from each the values it
// holds, without looking at where the record's line ends or whether its id
// and year follow on from the record before. A caller that wants to know
// (crnlist, to list only what the file really holds) hands TRRW a watch: it
// is told of every data record that TRRW takes into the series, in file
// order, after the record's values are taken and before TRRW returns. It is
// also told of every text line that TRRW meets (the lines it echoes under
// "Title of data:"), whole, as the file holds them: the title that TRRW
// returns is cut after column 80, and a chronology file's header line is 120
// columns long. It is not told of blank lines or of the lines of a headed
// block. A watch changes nothing that TRRW reads or returns.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace series {

enum class RecordKind { index, measurement };

// One data record, as TRRW took it.
struct TakenRecord {
  RecordKind kind = RecordKind::index;
  std::int64_t line = 0;     // its line in the file, from 1
  std::size_t columns = 0;   // the length of that line, TABs expanded
  std::string_view id;       // the id columns of the record's variant, as read
  std::int32_t year = 0;     // the year field
  int first_slot = 1;        // place (1..10) of the first pair or value taken:
                             // the first year's slot in the first index
                             // record, 1 otherwise
  int taken = 0;             // pairs or values taken into the series, 0..10
};

class RecordWatch {
 public:
  virtual ~RecordWatch() = default;
  // The id view lasts for the call only.
  virtual void taken(const TakenRecord& record) = 0;
  // A text line at line `line` of the file (from 1), TABs expanded; the
  // view lasts for the call only. A watch that has no use for text lines
  // leaves this alone.
  virtual void text_line(std::int64_t /*line*/, std::string_view /*text*/) {}
};

}  // namespace series
