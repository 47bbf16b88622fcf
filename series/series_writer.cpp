#include "series/trrw_modes.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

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

void write_index(textio::Io& io, int unit, std::string_view sid, std::int64_t first,
                 std::span<const float> xval, std::span<const std::int32_t> depths, bool extra_record) {
  const std::size_t count = xval.size();
  std::size_t position = 0;
  std::int64_t year = first;
  int slot = slot_of(first);
  std::array<std::int32_t, 10> decade_values;
  std::array<std::int32_t, 10> decade_depths;
  std::array<Value, 22> values;
  // Records of the common form are laid down one after another and handed
  // to the channel together: at most one record per decade and one more.
  constexpr std::size_t record_line = 81;
  const std::size_t room = (count / 10 + 3) * record_line + index_record_room;
  const auto lines = std::make_unique_for_overwrite<char[]>(room);
  std::size_t used = 0;
  const auto hand_over = [&] {
    io.write_lines(unit, std::string_view(lines.get(), used));
    used = 0;
  };
  for (;;) {
    if (!extra_record && position == count) break;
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
    const std::string_view quick =
        index_record_text(sid, year_value(year), decade_values, decade_depths,
                          std::span<char, index_record_room>(lines.get() + used, index_record_room));
    if (!quick.empty()) {
      used += quick.size();
      lines[used++] = '\n';
    } else {
      hand_over();
      values[0] = sid;  // the id field keeps the first 6, 5 or 4 characters
      values[1] = year_value(year);
      for (int k = 0; k < 10; ++k) {
        values[2 + 2 * k] = decade_values[k];
        values[3 + 2 * k] = decade_depths[k];
      }
      io.write(unit, index_record_layout(year_width(year)), values);
    }
    if (finished) break;
    year = year - slot + 11;
    slot = 1;
  }
  hand_over();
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
