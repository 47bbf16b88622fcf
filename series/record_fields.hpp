#pragma once
// The fields of a data record of a series file, read from its line: the id
// columns, the year and the numbers (ten pairs of index value and sample
// depth, or ten measurement values), in the record variant that the year's
// width asks for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "series/decade.hpp"
#include "textio/io.hpp"

namespace series {

// A line of a series file as the reader holds it: 80 columns, blank-filled.
using RecordLine = std::array<char, 80>;

struct RecordFields {
  std::array<char, 8> id;  // the id columns, filled with blanks to 8
  std::int32_t year;
  std::array<std::int32_t, 20> numbers;  // ten measurement values use the first ten
};

// The number of id columns of a record variant.
constexpr std::size_t id_columns(YearWidth width, bool index) {
  return (index ? 10 : 12) - static_cast<std::size_t>(width);
}

// The record variant of a line, told by the "-" that stands where a wider
// year field begins: in column 6 (index) or 8 (measurement) the 5-column
// year, else in column 5 or 7 the 6-column year, else the 4-column year.
// `line` holds at least 8 columns.
YearWidth variant_of(std::string_view line, bool index);

// Reads the line as a data record of the variant `width`; false when a field
// does not allow its characters, which makes the line a text line. Lines
// without a comma, nearly all, are read by read_record_columns; the others
// by read_record_by_layout.
bool read_record(textio::Io& io, const RecordLine& line, bool index, YearWidth width, RecordFields& r);

// Each field straight from its columns, with the field readers of the
// layout's reading: the same as read_record_by_layout for a line without a
// comma (a comma ends a numeric field early and moves every field after it,
// which only the layout's reading follows).
bool read_record_columns(const RecordLine& line, bool index, YearWidth width, RecordFields& r);

// An index record as the write modes write it when every number fits its
// field, read from its 80 columns at once: the line is 80 columns long
// or longer (only the first 80 count, as in the general reading), and its
// year and each of its twenty numbers stand right-justified in their
// fields: blanks, an optional "-", then digits up to the field's last
// column. (Such fields hold no comma; one in the id columns moves no
// field.) For such a line it gives `width` = variant_of(line, true) and the
// fields that read_record gives; any other line (short, a blank field, a
// blank or a sign elsewhere in a number, a comma or a letter in a number)
// it leaves to the general reading: false, with `width` and `r` of no
// meaning.
bool read_index_record_quick(std::string_view line, YearWidth& width, RecordFields& r);

// The line read through the record's layout.
bool read_record_by_layout(textio::Io& io, const RecordLine& line, bool index, YearWidth width, RecordFields& r);

}  // namespace series
