#pragma once
// The record layouts of a series file. Each record kind has three variants,
// chosen by the year the record carries: the id field gives up columns to the
// year field as years reach -1000 and -10000.
//
//   index record:        id, year, ten pairs of index value (4 columns) and
//                        sample depth (3 columns) in columns 11-80
//   measurement record:  id, year, up to ten values of 6 columns in 13-72
//   range record:        id, first year, last year
//
// Nothing is written after the last fixed column of a record.

#include <cstdint>

#include "series/decade.hpp"
#include "textio/layout.hpp"

namespace series {

// End markers: an index value of 9990 or more ends an index series (9990 with
// depth 0 also fills the pairs around a series); a measurement series ends
// with -9999 (its values in thousandths) or 999 (in hundredths).
inline constexpr std::int32_t index_end_marker = 9990;
inline constexpr std::int32_t measurement_end_marker = -9999;
inline constexpr std::int32_t hundredths_end_marker = 999;

const textio::Layout& index_record_layout(YearWidth width);
const textio::Layout& measurement_record_layout(YearWidth width);
// The narrow range record holds two years of 4 columns, the wide one two of 5.
const textio::Layout& range_record_layout(bool wide);

}  // namespace series
