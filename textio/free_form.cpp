#include "textio/free_form.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

#include "textio/decimal.hpp"
#include "textio/decimal_run.hpp"
#include "textio/entry_chars.hpp"

namespace textio {
namespace {

using entry_chars::ends_entry;
using entry_chars::is_digit;
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The variables of a list, walked in order across its targets.
class Slots {
 public:
  explicit Slots(std::span<const ListTarget> targets) : targets_(targets) { settle(); }

  bool full() const { return target_ == targets_.size(); }
  // The place in the list of the next variable, from 0 (the number of
  // variables once full).
  std::size_t position() const {
    std::size_t before = 0;
    for (std::size_t t = 0; t < target_; ++t) before += targets_[t].count;
    return before + element_;
  }

  ListTarget::Kind kind() const { return targets_[target_].kind; }
  std::size_t left_in_target() const { return targets_[target_].count - element_; }
  float* floats() const { return static_cast<float*>(targets_[target_].first) + element_; }
  std::int32_t* ints() const { return static_cast<std::int32_t*>(targets_[target_].first) + element_; }
  // The values beside the counts of a target in thousandths.
  float* values() const { return targets_[target_].values + element_; }

  // Moves on by n variables of the current target (n <= left_in_target()).
  void advance(std::size_t n) {
    element_ += n;
    settle();
  }

  // Passes over n variables, leaving them as they are; n may exceed the
  // variables that are left.
  void skip(std::uint64_t n) {
    while (n > 0 && !full()) {
      const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_in_target()));
      advance(step);
      n -= step;
    }
  }

 private:
  void settle() {
    while (target_ < targets_.size() && element_ >= targets_[target_].count) {
      ++target_;
      element_ = 0;
    }
  }

  std::span<const ListTarget> targets_;
  std::size_t target_ = 0;
  std::size_t element_ = 0;
};

// Counts beyond this are as good as infinite: no list is that long.
constexpr std::uint64_t repeat_cap = std::uint64_t{1} << 62;

// Gives `repeat` copies of `value` to the next variables, converting the
// entry once for each kind of variable it meets.
bool assign(std::string_view value, std::uint64_t repeat, Slots& slots, std::string& scratch) {
  bool have_float = false;
  bool have_int = false;
  float float_value = 0.0f;
  std::int32_t int_value = 0;
  while (repeat > 0 && !slots.full()) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(repeat, slots.left_in_target()));
    if (slots.kind() == ListTarget::Kind::f32) {
      if (!have_float && !(have_float = parse_real(value, -1, float_value, scratch))) return false;
      std::fill_n(slots.floats(), n, float_value);
    } else if (slots.kind() == ListTarget::Kind::thousandths) {
      // Only runs of plain entries give counts; the value stands beside.
      if (!have_float && !(have_float = parse_real(value, -1, float_value, scratch))) return false;
      std::fill_n(slots.ints(), n, no_thousandths);
      std::fill_n(slots.values(), n, float_value);
    } else {
      if (!have_int && !(have_int = parse_integer(value, int_value))) return false;
      std::fill_n(slots.ints(), n, int_value);
    }
    slots.advance(n);
    repeat -= n;
  }
  return true;
}

// Passes over `n` variables for empty entries (as many as there are), and
// notes them in `place`.
void skip_nulls(ListPlace& place, std::uint64_t n, Slots& slots) {
  const std::size_t from = slots.position();
  slots.skip(n);
  const std::size_t to = slots.position();
  if (to == from) return;
  if (place.nulls == 0) place.first_null = from;
  place.nulls += to - from;
}

// One entry (no separators inside): a value, r*v or r*.
bool take_entry(std::string_view entry, Slots& slots, std::string& scratch, ListPlace& place) {
  std::size_t star = 0;
  while (star < entry.size() && is_digit(entry[star])) ++star;
  if (star == 0 || star == entry.size() || entry[star] != '*') return assign(entry, 1, slots, scratch);

  std::uint64_t repeat = 0;
  for (std::size_t i = 0; i < star; ++i) {
    repeat = std::min(repeat * 10 + static_cast<unsigned>(entry[i] - '0'), repeat_cap);
  }
  if (repeat == 0) return false;
  const std::string_view value = entry.substr(star + 1);
  if (value.empty()) {
    skip_nulls(place, repeat, slots);
    return true;
  }
  return assign(value, repeat, slots, scratch);
}

constexpr RawOutcome done{Outcome::done, 0};
constexpr RawOutcome conversion_error{Outcome::error, 0};
constexpr RawOutcome end_of_input{Outcome::end, 0};

// The first entry in [p, end): anything but blanks and commas, up to a
// slash, which ends any list. Empty when there is none.
std::string_view first_entry(const char* p, const char* end) {
  while (p != end && (is_blank(*p) || *p == ',')) ++p;
  if (p == end || *p == '/') return {};
  const char* after = p;
  while (after != end && !ends_entry(*after)) ++after;
  return {p, static_cast<std::size_t>(after - p)};
}

}  // namespace

RawOutcome FreeFormReader::read(LineInput& in, std::span<const ListTarget> targets) {
  Slots slots(targets);
  place_.first_line = 0;
  place_.entries_left = false;
  place_.nulls = 0;
  // The list is full with the line's rest at [p, end) unread.
  const auto filled = [&](const char* p, const char* end) {
    place_.last_line = in.line_number();
    const std::string_view left = first_entry(p, end);
    place_.entries_left = !left.empty();
    if (place_.entries_left) place_.left_entry.assign(left.substr(0, shown_entry_limit));
    return done;
  };
  // An entry has been taken since the last comma: the next comma only ends
  // it. Otherwise (at the start of the list, or after a comma) a comma stands
  // for a null value. The end of a line is a blank and leaves this as it is.
  bool entry_open = false;

  for (;;) {
    std::string_view line;
    switch (in.next_line(line)) {
      case LineStatus::ok:
        break;
      case LineStatus::end:
        place_.last_line = in.line_number();
        place_.reached = slots.position();
        return end_of_input;
      case LineStatus::too_long:
        place_.last_line = in.line_number();
        return {Outcome::error, 0, true};
      case LineStatus::fail: {
        place_.last_line = in.line_number();
        const int os_errno = in.last_errno();
        return {Outcome::error, os_errno != 0 ? os_errno : EIO};
      }
    }

    const char* p = line.data();
    const char* const end = p + line.size();
    if (slots.full()) return filled(p, end);
    for (;;) {
      while (p != end && is_blank(*p)) ++p;
      if (p == end) break;
      if (place_.first_line == 0) place_.first_line = in.line_number();

      if (*p == ',') {
        ++p;
        if (!entry_open) {
          skip_nulls(place_, 1, slots);
          if (slots.full()) return filled(p, end);
        }
        entry_open = false;
        continue;
      }
      if (*p == '/') {
        place_.last_line = in.line_number();
        skip_nulls(place_, repeat_cap, slots);
        return done;
      }

      if (slots.kind() != ListTarget::Kind::i32) {
        const std::size_t taken =
            slots.kind() == ListTarget::Kind::f32
                ? read_decimal_run(p, end, slots.floats(), slots.left_in_target())
                : read_thousandths_run(p, end, slots.ints(), slots.values(), slots.left_in_target());
        if (taken > 0) {
          slots.advance(taken);
          if (slots.full()) return filled(p, end);
          entry_open = true;
          continue;
        }
      }

      const char* after = p;
      while (after != end && !ends_entry(*after)) ++after;
      const std::string_view entry(p, static_cast<std::size_t>(after - p));
      if (!take_entry(entry, slots, scratch_, place_)) {
        place_.last_line = in.line_number();
        place_.bad_entry.assign(entry.substr(0, shown_entry_limit));
        place_.bad_entry_size = entry.size();
        return conversion_error;
      }
      if (slots.full()) return filled(after, end);
      entry_open = true;
      p = after;
    }
  }
}

}  // namespace textio
