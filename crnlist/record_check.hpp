#pragma once
// crnlist's check of the records that TRRW takes into a series.
//
// TRRW takes from a data record every pair or value up to an end marker,
// however short the record's line: fields past the end of the line read as
// blank, that is 0 (with depth 0). Nor does it look at the id and year of any
// record after the first, so a decade lost to a damaged record (read as a
// text line) shifts the later ones, and the records of another series, as a
// merged file holds them, are taken for the series' own. The check finds the
// first value of a series that the file does not stand for, so that crnlist
// lists the series only as far as the value before it:
//
//   cut short      a value (an index pair: value and sample depth) whose
//                  field does not lie wholly within its record's line
//   out of place   a record whose id is not the series' id, or whose year is
//                  not the start of the decade after the previous record's;
//                  none of its values counts
//
// A record's id is taken in the id columns of the variant that its year calls
// for. A series that crosses the year -10000 or -1000 writes its id in more
// columns from there on; such ids are compared as they would be written into
// the narrower field.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "series/record_watch.hpp"

namespace crnlist {

enum class RecordFault { none, cut_short, out_of_place };

class RecordCheck final : public series::RecordWatch {
 public:
  // Starts over for the next series: before each read of TRRW.
  void start();
  void taken(const series::TakenRecord& record) override;

  // The first fault of the series read, if any.
  RecordFault fault() const { return s_.fault; }
  // With a fault: the values of the series before it, and the line of its
  // record.
  std::int64_t sound_values() const { return s_.values; }
  std::int64_t fault_line() const { return s_.fault_line; }
  // Whether the fault is in the last record taken.
  bool fault_in_last_record() const { return s_.fault != RecordFault::none && s_.fault_line == s_.last_line; }

 private:
  // What the check knows of the series read so far.
  struct Series {
    RecordFault fault = RecordFault::none;
    std::int64_t values = 0;  // values taken, up to the fault
    std::int64_t fault_line = 0;
    std::int64_t last_line = 0;
    bool started = false;     // a record was taken
    std::array<char, 8> id{};  // of the first record, in the id columns of its variant
    std::size_t id_size = 0;   // (at most 8 columns in any variant)
    std::int32_t year = 0;    // of the previous record
  };
  Series s_;
};

}  // namespace crnlist
