#pragma once
// A quick way to the text of the common index record: the 4-column year
// variant of "(A6,I4,10(I4,I3))", its pairs either a value with the sample
// depth 10 or the filler pair 9990 with depth 0. Each pair is copied from a
// table of the pairs' texts; the record layout itself stays the rule, and
// this gives the same characters for every record it accepts.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace series {

// The sample depth whose pairs the table holds.
inline constexpr std::int32_t tabled_depth = 10;

// Room for an index record's text: 80 columns and a few bytes that the
// 8-byte copies may pass over.
inline constexpr std::size_t index_record_room = 88;

// Lays out the record with id `sid`, year `year` and the ten pairs in
// `values` and `depths` into `out` and returns its text, or returns an empty
// view when the record is not one of the common form: an id shorter than 6
// characters, a year outside -999..9999, a value outside -999..9999 or a
// depth other than 10 (except the filler pair 9990 with depth 0). Such a
// record is for the record layout to write.
std::string_view index_record_text(std::string_view sid, std::int32_t year,
                                   std::span<const std::int32_t, 10> values,
                                   std::span<const std::int32_t, 10> depths,
                                   std::span<char, index_record_room> out);

// The bytes of an index record of the common form with its line end.
inline constexpr std::size_t index_record_line = 81;

// The records of whole decades, laid down one after another into `out`, each
// with its line end: record k is dated `year` + 10k and holds the values
// values[10k .. 10k+10) as thousandths (to_thousandths) with the depths
// depths[10k .. 10k+10). Both spans hold ten entries per record and `out`
// index_record_line bytes per record. Lays down the records up to the first
// one that is not of the common form (see index_record_text), where a value
// always has its depth, and returns how many it laid: the rest, from that
// record on, is for the caller to write another way.
std::size_t index_decade_records(std::string_view sid, std::int32_t year, std::span<const float> values,
                                 std::span<const std::int32_t> depths, std::span<char> out);

}  // namespace series
