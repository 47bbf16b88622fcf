#include "series/trrw_modes.hpp"

#include <algorithm>
#include <array>
#include <climits>

#include "series/decade.hpp"
#include "series/index_record_text.hpp"
#include "series/record_layouts.hpp"

namespace series {

namespace {

using textio::Value;

// A year as its field shows it: one beyond 32 bits cannot be shown and
// becomes asterisks like any other year too wide for its field.
std::int32_t year_value(std::int64_t year) {
  return (year < INT32_MIN || year > INT32_MAX) ? INT32_MIN : static_cast<std::int32_t>(year);
}

void write_range_record(textio::Io& io, int unit, std::string_view sid, std::int64_t first,
                        std::int64_t last) {
  const bool wide = !(first > -1000 && last > -1000);
  const std::array<Value, 3> values{sid, year_value(first), year_value(last)};
  io.write(unit, range_record_layout(wide), values);
}

// An index record the general way, by the record layout.
void write_index_record(textio::Io& io, int unit, std::string_view sid, std::int64_t year,
                        const std::array<std::int32_t, 10>& decade_values,
                        const std::array<std::int32_t, 10>& decade_depths) {
  std::array<Value, 22> values;
  values[0] = sid;  // the id field keeps the first 6, 5 or 4 characters
  values[1] = year_value(year);
  for (int k = 0; k < 10; ++k) {
    values[2 + 2 * k] = decade_values[k];
    values[3 + 2 * k] = decade_depths[k];
  }
  io.write(unit, index_record_layout(year_width(year)), values);
}

void write_index(textio::Io& io, int unit, std::string_view sid, std::int64_t first,
                 std::span<const float> xval, std::span<const std::int32_t> depths, bool extra_record) {
  const std::size_t count = xval.size();
  std::size_t position = 0;
  std::int64_t year = first;
  int slot = slot_of(first);
  std::array<std::int32_t, 10> decade_values;
  std::array<std::int32_t, 10> decade_depths;
  // Records of the common form are laid down straight into the channel's
  // output, whole decades many at a time: a few hundred kilobytes at most,
  // so that the channel's buffer keeps its size. The records of an id that
  // holds a carriage return go by the layout: the channel drops it from the
  // lines it is handed, and lines laid in its room must hold none.
  constexpr std::size_t decades_at_once = 2048;
  const bool in_place = sid.substr(0, 6).find('\r') == std::string_view::npos;
  for (;;) {
    if (!extra_record && position == count) break;
    if (in_place && slot == 1 && !depths.empty() && count - position >= 10) {
      const std::size_t decades = std::min((count - position) / 10, decades_at_once);
      const std::span<char> room = io.line_room(unit, decades * index_record_line);
      const std::size_t laid = index_decade_records(sid, year_value(year), xval.subspan(position, 10 * decades),
                                                    depths.subspan(position, 10 * decades), room);
      io.add_lines(unit, laid * index_record_line);
      position += 10 * laid;
      year += static_cast<std::int64_t>(10 * laid);
      // After them the decade that is not of the common form, or what is
      // left of the series.
      if (laid == decades) continue;
    }
    // Slots s to 10 take the values that are left; the slots before the
    // first value and after the last hold the filler pair. The series is
    // finished when a slot finds no value left.
    const std::size_t free_slots = static_cast<std::size_t>(11 - slot);
    const std::size_t n = std::min(free_slots, count - position);
    const std::size_t from = static_cast<std::size_t>(slot - 1);
    decade_values.fill(index_end_marker);
    decade_depths.fill(0);
    to_thousandths(xval.data() + position, n, decade_values.data() + from);
    for (std::size_t k = 0; k < n; ++k) {
      decade_depths[from + k] = depths.empty() ? std::int32_t{1} : depths[position + k];
    }
    position += n;
    const bool finished = n < free_slots;
    bool laid = false;
    if (in_place) {
      const std::span<char> room = io.line_room(unit, index_record_room);
      if (!index_record_text(sid, year_value(year), decade_values, decade_depths,
                             room.first<index_record_room>()).empty()) {
        room[index_record_line - 1] = '\n';
        io.add_lines(unit, index_record_line);
        laid = true;
      }
    }
    if (!laid) write_index_record(io, unit, sid, year, decade_values, decade_depths);
    if (finished) break;
    year = year - slot + 11;
    slot = 1;
  }
}

void write_measurements(textio::Io& io, int unit, std::string_view sid, std::int64_t first,
                        std::span<const float> xval) {
  const std::size_t count = xval.size();
  std::size_t position = 0;
  std::int64_t year = first;
  int in_record = 11 - slot_of(first);
  std::array<Value, 12> values;
  for (;;) {
    bool finished = false;
    for (int k = 1; k <= in_record; ++k) {
      if (++position > count) {
        values[1 + k] = measurement_end_marker;
        in_record = k;
        finished = true;
        break;
      }
      std::int32_t v = to_thousandths(xval[position - 1]);
      if (v == hundredths_end_marker) v = 1000;  // 999 would read back as an end marker
      values[1 + k] = v;
    }
    const YearWidth width = year_width(year);
    values[0] = sid;
    values[1] = year_value(year);
    io.write(unit, measurement_record_layout(width),
             std::span<const Value>(values.data(), static_cast<std::size_t>(2 + in_record)));
    if (finished) return;
    year += in_record;
    in_record = 10;
  }
}

}  // namespace

void write_series(textio::Io& io, std::string_view code, std::span<const char> SID,
                  std::int32_t IFIRST, std::int32_t NCOUNT, std::span<const float> XVAL,
                  std::span<const std::int32_t> NSAMP, std::int32_t IUNIT) {
  if (NCOUNT < 1) return;
  std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(NCOUNT), XVAL.size());
  if (count == 0) return;  // a count cut to nothing writes nothing, as a count below 1
  const std::string_view sid(SID.data(), SID.size());
  if (code == "MW") {
    write_measurements(io, IUNIT, sid, IFIRST, XVAL.first(count));
    return;
  }
  std::span<const std::int32_t> depths;
  if (!NSAMP.empty() && NSAMP[0] > 0) {
    count = std::min(count, NSAMP.size());
    depths = NSAMP.first(count);
  }
  const bool range = code == "CR";
  if (range) {
    write_range_record(io, IUNIT, sid, IFIRST,
                       std::int64_t{IFIRST} + static_cast<std::int64_t>(count) - 1);
  }
  write_index(io, IUNIT, sid, IFIRST, XVAL.first(count), depths, !range);
}

}  // namespace series
