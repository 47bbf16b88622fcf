#pragma once
// A series as the listing hands it to each of its outputs (the table, its
// CSV form, the values and sites exports, the plot): what TRRW read, with
// its file, its place in the file, its site and its statistics.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "crnlist/site_header.hpp"
#include "crnlist/statistics.hpp"

namespace crnlist {

// Elements of the value array that no read has filled hold this NaN, which
// no value read from a file can be (a NaN read from a file has no payload),
// so that a headed block whose values stop early is seen, and the values of
// an earlier series are never taken for its own.
inline constexpr std::uint32_t unread_bits = 0x7fc0fa11u;
inline constexpr float unread_value = std::bit_cast<float>(unread_bits);
inline bool is_unread(float v) { return std::bit_cast<std::uint32_t>(v) == unread_bits; }

// Number of values (and sample depths) crnlist's arrays hold for one series.
inline constexpr std::size_t capacity = 100000;

// The read mode of TRRW that the file is listed with.
enum class ReadMode { index, measurement };

struct ListedSeries {
  std::string_view file;    // the series file, as named on the command line
  std::int64_t number = 0;  // place in the file, from 1
  std::string_view id;      // as TRRW returns it: 8 characters, blanks kept
  std::int32_t first = 0;   // year of the first value
  std::int32_t count = 0;   // TRRW's count; for a series that the file ends inside, the values read;
                            // for a record fault, the values before it
  ReadMode mode = ReadMode::index;
  // The stored values, the first min(count, capacity) of the series; value i
  // belongs to the year first + i. Unread ones hold unread_value.
  std::span<const float> values;
  // One sample depth per stored value: index records only (a headed block
  // and a measurement series have none).
  std::span<const std::int32_t> depths;
  // The header line that fauxcrn wrote before the series' records, when the
  // last text line before them is one and names the series' id; null for
  // any other series.
  const SiteHeader* site = nullptr;
  Coverage coverage = Coverage::whole;
  std::int64_t fault_line = 0;  // the line of the record: record_cut, out_of_place
  Statistics stats;
};

// Receives the series of a file one after another, in file order.
class SeriesOutput {
 public:
  virtual ~SeriesOutput() = default;
  virtual void add(const ListedSeries& s) = 0;
};

}  // namespace crnlist
