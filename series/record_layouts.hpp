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

#include "series/decade.hpp"
#include "textio/layout.hpp"

namespace series {

const textio::Layout& index_record_layout(YearWidth width);
const textio::Layout& measurement_record_layout(YearWidth width);
// The narrow range record holds two years of 4 columns, the wide one two of 5.
const textio::Layout& range_record_layout(bool wide);

}  // namespace series
