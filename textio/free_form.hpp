#pragma once
// Free-form numeric input: numbers without fixed columns, separated by blanks
// or commas, as many per line as the writer of the file put there. This is how
// the coordinate file and the reconstruction file are read.
//
// One read fills one ordered list of variables:
//   - it starts at the beginning of the next line, whatever was left of the
//     line where the previous read stopped;
//   - entries are separated by blanks (a TAB left in the line counts as a
//     blank), by a comma with or without blanks around it, and by the end of
//     a line; the list goes on over as many lines as it needs, and empty
//     lines hold no entries;
//   - a comma that follows another comma, or that opens the list, is a null
//     value: its variable keeps what it held;
//   - r*v stands for r entries v and r* for r null values (r a positive
//     decimal integer, however large: only the variables that are there are
//     filled);
//   - once every variable has its entry the read is done and the rest of the
//     line is skipped unexamined;
//   - a slash ends the read at once, done, the remaining variables unchanged;
//   - an integer variable takes parse_integer, a float variable parse_real
//     (see decimal.hpp), a variable in thousandths the count of thousandths
//     of an entry of the common shape met in a run of plain entries (see
//     read_thousandths_run in decimal_run.hpp), else no_thousandths and the
//     float beside it; an entry that does not convert ends the read with
//     Outcome::error, the variables before it keeping their new values and
//     the rest of its line skipped;
//   - the end of the input before every variable has its entry is
//     Outcome::end, the variables filled so far keeping their new values.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "textio/line_input.hpp"
#include "textio/outcome.hpp"

namespace textio {

// A run of `count` variables of one kind, starting at `first`. Variables
// in thousandths are two arrays: the counts at `first` (32-bit integers) and
// the values of entries without a count at `values`.
struct ListTarget {
  enum class Kind { i32, f32, thousandths };
  Kind kind;
  void* first;
  std::size_t count;
  float* values = nullptr;
};

inline ListTarget list_int(std::int32_t& variable) { return {ListTarget::Kind::i32, &variable, 1}; }
inline ListTarget list_float(float& variable) { return {ListTarget::Kind::f32, &variable, 1}; }
inline ListTarget list_floats(std::span<float> variables) {
  return {ListTarget::Kind::f32, variables.data(), variables.size()};
}
// counts and values of the same size.
inline ListTarget list_thousandths(std::span<std::int32_t> counts, std::span<float> values) {
  return {ListTarget::Kind::thousandths, counts.data(), counts.size(), values.data()};
}

// Where the last list read stood in its input, for messages that point the
// user at a line. Line numbers are those of the line source.
struct ListPlace {
  std::int64_t first_line = 0;  // the line of the list's first entry (0: none was met)
  std::int64_t last_line = 0;   // the last line the read took
  // The list was filled before the end of its last line, and entries stood
  // there after it (separators and a slash are no entries): the rest of the
  // line, passed over unexamined by the read, held more than the list took.
  bool entries_left = false;
  // With entries_left: the first of those entries, its first
  // `shown_entry_limit` characters.
  std::string left_entry;
  // Variables the list left as they were: taken by empty entries (a comma
  // after a comma, r*) or not reached before a slash ended the list. `nulls`
  // counts them; `first_null` is the place in the list (from 0) of the first.
  std::size_t nulls = 0;
  std::size_t first_null = 0;
  // After Outcome::end: the variables the list had reached (filled or left
  // empty) when the input ended.
  std::size_t reached = 0;
  // After Outcome::error from a conversion: the entry that could not be
  // converted, its first `shown_entry_limit` characters, and its length.
  std::string bad_entry;
  std::size_t bad_entry_size = 0;
};

inline constexpr std::size_t shown_entry_limit = 64;

// Reads lists of free-form numbers. Keep one reader for a whole file: the
// buffer it holds for unusual number forms is reused from read to read.
class FreeFormReader {
 public:
  // Reads one list into `targets`, in order. An empty list takes one line.
  // When the line source reports a failure of the operating system the
  // outcome is Outcome::error with its errno; otherwise the errno is 0.
  RawOutcome read(LineInput& in, std::span<const ListTarget> targets);

  // Where the last read stood.
  const ListPlace& place() const { return place_; }

 private:
  std::string scratch_;
  ListPlace place_;
};

}  // namespace textio
