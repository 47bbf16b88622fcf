// TRRW's read modes: the next series of a file into memory, from index
// records ("IR") or measurement records ("MR"), or from a headed block.

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <string_view>

#include "series/datar.hpp"
#include "series/decade.hpp"
#include "series/record_fields.hpp"
#include "series/record_layouts.hpp"
#include "series/record_watch.hpp"
#include "series/trrw.hpp"
#include "series/trrw_modes.hpp"
#include "textio/blank.hpp"
#include "textio/thousandths.hpp"

namespace series {

namespace {

using textio::Io;
using textio::Layout;
using textio::Outcome;

constexpr int text_line_limit = 25;

using Line = RecordLine;

bool all_blank(const Line& line, std::size_t from, std::size_t to) {
  return std::all_of(line.begin() + static_cast<std::ptrdiff_t>(from),
                     line.begin() + static_cast<std::ptrdiff_t>(to), [](char c) { return c == ' '; });
}

// An id into the caller's id: cut, or filled with blanks, to its length.
void copy_id(std::span<char> sid, std::span<const char> id) {
  const std::size_t n = std::min(sid.size(), id.size());
  std::copy_n(id.begin(), n, sid.begin());
  std::fill(sid.begin() + static_cast<std::ptrdiff_t>(n), sid.end(), ' ');
}

void echo_text_line(Io& io, std::int32_t listing, const Line& line, bool first) {
  static const Layout first_on_listing = Layout::fixed("(/,9X,'Title of data:',/,1X,A)");
  static const Layout first_on_console = Layout::fixed("(/,1X,'Title of data:',/,1X,A)");
  static const Layout later = Layout::fixed("(1X,A)");
  const std::string_view text(line.data(), line.size());
  if (listing > 0) io.write(listing, first ? first_on_listing : later, {text});
  io.write(textio::console_unit, first ? first_on_console : later, {text});
}

// The series read so far, stored as far as the caller's arrays reach. The
// count goes on beyond them, so that a count above the array's length tells
// the caller that the series did not fit.
class Store {
 public:
  Store(std::int32_t& count, std::span<float> values, std::span<std::int32_t> depths)
      : count_(count), values_(values), depths_(depths) {}

  void add(float value) {
    const auto i = static_cast<std::size_t>(count_);
    if (i < values_.size()) values_[i] = value;
    if (count_ < INT32_MAX) ++count_;
  }
  void add(float value, std::int32_t depth) {
    const auto i = static_cast<std::size_t>(count_);
    if (i < depths_.size()) depths_[i] = depth;
    add(value);
  }
  // `n` index pairs, each a value in thousandths and its sample depth, from
  // pairs[0], pairs[1] on: the same as adding them one by one, in one pass
  // when they all fit.
  void add_pairs(const std::int32_t* pairs, int n) {
    const auto from = static_cast<std::size_t>(count_);
    const auto to = from + static_cast<std::size_t>(n);
    if (to <= values_.size() && (depths_.empty() || to <= depths_.size()) && count_ <= INT32_MAX - n) {
      float* values = values_.data() + from;
      for (int k = 0; k < n; ++k) values[k] = textio::scaled_thousandths(pairs[2 * k]);
      if (!depths_.empty()) {
        std::int32_t* depths = depths_.data() + from;
        for (int k = 0; k < n; ++k) depths[k] = pairs[2 * k + 1];
      }
      count_ += n;
      return;
    }
    for (int k = 0; k < n; ++k) add(textio::scaled_thousandths(pairs[2 * k]), pairs[2 * k + 1]);
  }
  // Hundredths turned into thousandths, for a series closed by -9999.
  void tenth_of_stored() {
    const std::size_t stored = std::min(values_.size(), static_cast<std::size_t>(count_));
    for (std::size_t i = 0; i < stored; ++i) values_[i] = values_[i] * 0.1f;
  }

 private:
  std::int32_t& count_;
  std::span<float> values_;
  std::span<std::int32_t> depths_;
};

}  // namespace

void read_series(Io& io, bool index, std::span<char> SID, std::int32_t& IFIRST,
                 std::int32_t& NCOUNT, std::span<float> XVAL, std::span<std::int32_t> NSAMP,
                 std::int32_t& NSER, std::int32_t IUNIT, std::int32_t ILIST, std::span<char> STITLE,
                 RecordWatch* watch) {
  static const Layout block_echo = Layout::fixed("(/,9X,'Title of data:  ',A,/)");

  // A caller that passes the id "******" wants no sample depths.
  const bool depths_wanted =
      index && !(SID.size() >= 6 && std::all_of(SID.begin(), SID.begin() + 6, [](char c) { return c == '*'; }));
  std::int32_t ndata = 0;
  int ntext = 0;
  NCOUNT = 0;
  NSER = NSER < 0 ? 1 : (NSER == INT32_MAX ? NSER : NSER + 1);  // a counter that has run out stays put
  Store store(NCOUNT, XVAL, depths_wanted ? NSAMP : std::span<std::int32_t>());

  Line line;
  for (;;) {
    // The line, and where it stands in the file for a watch of the records
    // taken.
    Io::LineShape shape;
    if (io.read_line(IUNIT, shape, textio::on_error | textio::on_end) != Outcome::done) {
      NCOUNT = NSER = end_of_file_count;
      return;
    }
    const std::string_view text = shape.text;

    // An index record as the write modes write it, nearly every line of a
    // chronology file, is read from the line itself; any other line as the
    // record layout reads it, its first 80 columns with blanks after its end.
    RecordFields r;
    YearWidth width;
    if (!index || !read_index_record_quick(text, width, r)) {
      textio::BLANK(line, static_cast<int>(line.size()));
      std::copy_n(text.begin(), std::min(text.size(), line.size()), line.begin());

      // A "#" in column 80 before the first value: the series is a headed block.
      if (NCOUNT == 0 && line[79] == '#') {
        io.backspace(IUNIT);
        DATAR(io, line, NCOUNT, XVAL, IFIRST, IUNIT);
        copy_id(SID, std::span<const char>(line.data(), 8));
        if (ILIST > 0) io.write(ILIST, block_echo, {std::string_view(line.data(), line.size())});
        return;
      }

      // A line whose year columns are blank is passed over without notice.
      if (index ? all_blank(line, 6, 10) : all_blank(line, 8, 12)) continue;

      r = RecordFields{};
      width = variant_of(std::string_view(line.data(), line.size()), index);
      if (!read_record(io, line, index, width, r)) {
        if (++ntext > text_line_limit) io.stop("Sbr TRRW:  Over " + std::to_string(text_line_limit) + " text lines");
        echo_text_line(io, ILIST, line, ntext == 1);
        if (ntext == 1) {
          const std::size_t n = std::min(STITLE.size(), line.size());
          std::copy_n(line.begin(), n, STITLE.begin());
        }
        if (watch != nullptr) watch->text_line(shape.number, shape.text);
        continue;
      }
    }

    int first_slot = 1;
    if (++ndata == 1) {
      copy_id(SID, r.id);
      IFIRST = r.year;
      first_slot = slot_of(r.year);
    }
    // The pairs or values of the record taken into the series, up to an end
    // marker.
    int taken = 0;
    bool ended = false;
    if (index) {
      int k = first_slot;
      while (k <= 10 && r.numbers[static_cast<std::size_t>(2 * (k - 1))] < index_end_marker) ++k;
      taken = k - first_slot;
      ended = k <= 10;
      store.add_pairs(r.numbers.data() + 2 * (first_slot - 1), taken);
    } else {
      // The first record holds the values from the first year to the end of
      // its decade, later records up to ten.
      for (int k = 1; k <= 11 - first_slot; ++k) {
        const std::int32_t value = r.numbers[static_cast<std::size_t>(k - 1)];
        if (value == measurement_end_marker) {
          store.tenth_of_stored();
          ended = true;
          break;
        }
        if (value == hundredths_end_marker) {
          ended = true;
          break;
        }
        store.add(static_cast<float>(value) * 0.01f);
        ++taken;
      }
    }
    if (watch != nullptr) {
      TakenRecord taken_record;
      taken_record.kind = index ? RecordKind::index : RecordKind::measurement;
      taken_record.line = shape.number;
      taken_record.columns = shape.columns;
      taken_record.id = std::string_view(r.id.data(), id_columns(width, index));
      taken_record.year = r.year;
      taken_record.first_slot = index ? first_slot : 1;
      taken_record.taken = taken;
      watch->taken(taken_record);
    }
    if (ended) return;
  }
}

}  // namespace series
