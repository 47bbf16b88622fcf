#include "series/series_listing.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "series/trrw.hpp"
#include "textio/io.hpp"

namespace series {

namespace {

constexpr std::int32_t end_of_file = -999;
constexpr std::int32_t series_channel = 10;

constexpr std::string_view usage_line = "usage: crnlist [--measurements] [--echo FILE | --quiet] FILE";

constexpr std::string_view help_text =
    "Lists the series of a tree-ring series file, one line per series: id, first\n"
    "and last year, number of values, mean, minimum and maximum value, and for\n"
    "index series the mean sample depth; a summary line closes the table.\n"
    "\n"
    "  -m, --measurements  read measurement records (default: index records with\n"
    "                      sample depths, as in a chronology file)\n"
    "  --echo FILE         write the echoed text lines (titles, header lines) to\n"
    "                      FILE instead of standard error\n"
    "  -q, --quiet         discard the echoed text lines\n"
    "  -h, --help          show this help\n"
    "\n"
    "Exit status: 0 listed; 1 the file cannot be read; 2 usage error; 3 listed,\n"
    "but some series only in part (marked in the table); 255 a read failed in\n"
    "the operating system (the failure report says which).\n";

// ---------------------------------------------------------------------------
// Command line

enum class Echo { error_stream, file, discard };

struct Options {
  bool help = false;
  bool measurements = false;
  Echo echo = Echo::error_stream;
  std::string echo_file;
  std::string series_file;
};

// The options, or the message of a usage error.
struct ParsedArgs {
  Options options;
  std::string error;  // empty when the arguments are fine
};

ParsedArgs parse_args(std::span<const std::string_view> args) {
  ParsedArgs parsed;
  Options& o = parsed.options;
  auto fail = [&parsed](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  bool have_file = false;
  bool echo_given = false;
  bool quiet_given = false;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (options_ended || a.size() < 2 || a[0] != '-') {
      if (have_file) return fail("more than one series file: '" + std::string(a) + "'");
      o.series_file = a;
      have_file = true;
    } else if (a == "--") {
      options_ended = true;
    } else if (a == "-h" || a == "--help") {
      o.help = true;
      return parsed;
    } else if (a == "-m" || a == "--measurements") {
      o.measurements = true;
    } else if (a == "-q" || a == "--quiet") {
      quiet_given = true;
    } else if (a == "--echo" || a.starts_with("--echo=")) {
      std::string_view name;
      if (a == "--echo") {
        if (i + 1 < args.size()) name = args[++i];
      } else {
        name = a.substr(7);
      }
      if (name.empty()) return fail("--echo needs a file name");
      o.echo_file = name;
      echo_given = true;
    } else {
      return fail("unknown option '" + std::string(a) + "'");
    }
  }
  if (echo_given && quiet_given) return fail("--echo and --quiet exclude each other");
  if (!have_file) return fail("no series file given");
  o.echo = echo_given ? Echo::file : quiet_given ? Echo::discard : Echo::error_stream;
  return parsed;
}

// A stream buffer that takes every character and keeps none.
class DiscardBuffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Why a file that the text layer could not open for reading cannot be opened.
std::string open_failure(const std::string& name) {
  int err = ENOENT;
  if (!name.empty()) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      err = errno;
    } else {
      struct stat st {};
      err = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : 0;
      ::close(fd);
    }
  }
  return err != 0 ? std::generic_category().message(err) : "cannot be opened";
}

// ---------------------------------------------------------------------------
// The table

// Column widths; every column but the id is right-justified.
constexpr std::size_t number_width = 6;
constexpr std::size_t id_width = 8;
constexpr std::size_t year_width = 8;
constexpr std::size_t count_width = 9;
constexpr std::size_t value_width = 11;
constexpr std::size_t depth_width = 9;
constexpr int value_decimals = 3;
constexpr int depth_decimals = 2;

// One line of the table, built column by column.
class Row {
 public:
  Row& right(std::string_view text, std::size_t width) {
    if (text.size() < width) line_.append(width - text.size(), ' ');
    line_ += text;
    return *this;
  }
  Row& left(std::string_view text, std::size_t width) {
    line_ += text;
    if (text.size() < width) line_.append(width - text.size(), ' ');
    return *this;
  }
  Row& integer(std::int64_t v, std::size_t width) {
    std::array<char, 24> buf;
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return right(std::string_view(buf.data(), static_cast<std::size_t>(r.ptr - buf.data())), width);
  }
  Row& fixed(double v, int decimals, std::size_t width) {
    std::array<char, 400> buf;  // room for the largest double in fixed notation
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    std::string_view text(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
    // A small negative value that rounds to zero is shown as zero.
    if (text.starts_with('-') && text.find_first_not_of("0.", 1) == std::string_view::npos)
      text.remove_prefix(1);
    return right(text, width);
  }
  Row& dash(std::size_t width) { return right("-", width); }
  Row& text(std::string_view s) {
    line_ += s;
    return *this;
  }
  const std::string& line() const { return line_; }

 private:
  std::string line_;
};

std::string heading() {
  Row r;
  r.right("no", number_width).text("  ").left("id", id_width);
  r.right("first", year_width).right("last", year_width).right("values", count_width);
  r.right("mean", value_width).right("min", value_width).right("max", value_width);
  r.right("depth", depth_width);
  return r.line();
}

// ---------------------------------------------------------------------------
// Reading series

// Elements of the value array that no read has filled hold this NaN, which
// no value read from a file can be (a NaN read from a file has no payload),
// so that a headed block whose values stop early is seen, and the values of
// an earlier series are never taken for its own.
constexpr std::uint32_t unread_bits = 0x7fc0fa11u;
const float unread = std::bit_cast<float>(unread_bits);
bool is_unread(float v) { return std::bit_cast<std::uint32_t>(v) == unread_bits; }

// Set into the first sample depth before each "IR" read: a series of index
// records overwrites it, a headed block leaves it, and no 3-column depth
// field can hold it.
constexpr std::int32_t no_depth = std::numeric_limits<std::int32_t>::min();

// What the listing says about one series.
struct SeriesLine {
  std::string_view id;
  std::int32_t first = 0;
  std::int32_t count = 0;    // as TRRW reports it
  std::size_t stored = 0;    // values that fit the arrays
  std::size_t read = 0;      // of those, values actually read
  double sum = 0.0;
  double min = 0.0;
  double max = 0.0;
  bool has_depths = false;
  double depth_sum = 0.0;
};

SeriesLine describe(std::string_view id, std::int32_t first, std::int32_t count,
                    std::span<const float> values, std::span<const std::int32_t> depths) {
  SeriesLine s{.id = id, .first = first, .count = count};
  s.stored = std::min(values.size(), static_cast<std::size_t>(std::max(count, 0)));
  s.min = std::numeric_limits<double>::infinity();
  s.max = -s.min;
  for (std::size_t i = 0; i < s.stored; ++i) {
    if (is_unread(values[i])) continue;
    const double v = values[i];
    ++s.read;
    s.sum += v;
    s.min = std::min(s.min, v);
    s.max = std::max(s.max, v);
  }
  s.has_depths = !depths.empty() && s.stored > 0 && depths[0] != no_depth;
  if (s.has_depths)
    for (std::size_t i = 0; i < s.stored; ++i) s.depth_sum += depths[i];
  return s;
}

enum class Coverage { whole, cut_short, too_long };

Coverage coverage_of(const SeriesLine& s) {
  if (static_cast<std::int64_t>(s.read) >= s.count) return Coverage::whole;
  return s.read < s.stored ? Coverage::cut_short : Coverage::too_long;
}

std::string table_line(std::int64_t number, const SeriesLine& s) {
  Row r;
  r.integer(number, number_width).text("  ").left(s.id, id_width).integer(s.first, year_width);
  if (s.count > 0)
    r.integer(static_cast<std::int64_t>(s.first) + s.count - 1, year_width);
  else
    r.dash(year_width);
  r.integer(s.count, count_width);
  if (s.read > 0) {
    r.fixed(s.sum / static_cast<double>(s.read), value_decimals, value_width);
    r.fixed(s.min, value_decimals, value_width).fixed(s.max, value_decimals, value_width);
  } else {
    r.dash(value_width).dash(value_width).dash(value_width);
  }
  if (s.has_depths)
    r.fixed(s.depth_sum / static_cast<double>(s.stored), depth_decimals, depth_width);
  else
    r.dash(depth_width);
  switch (coverage_of(s)) {
    case Coverage::whole:
      break;
    case Coverage::cut_short:
      r.text("  cut short: ").text(std::to_string(s.read)).text(" of ").text(std::to_string(s.count));
      r.text(" values read");
      break;
    case Coverage::too_long:
      r.text("  too long: ").text(std::to_string(s.stored)).text(" of ").text(std::to_string(s.count));
      r.text(" values stored");
      break;
  }
  return r.line();
}

struct Totals {
  std::int64_t series = 0;
  std::int64_t values = 0;
  std::int64_t cut_short = 0;
  std::int64_t too_long = 0;
};

void write_summary(std::ostream& out, const Totals& t) {
  out << t.series << " series, " << t.values << " values\n";
  if (t.too_long > 0)
    out << t.too_long << " series too long for the arrays of " << crnlist_capacity
        << " values, listed with statistics of the values stored\n";
  if (t.cut_short > 0)
    out << t.cut_short << " headed block" << (t.cut_short == 1 ? "" : "s")
        << " cut short, listed with statistics of the values read\n";
}

// How a listing ended.
enum class Ending { end_of_file, read_failed, ended_early, stopped, system_failure };

// Reads the file on `series_channel` series by series and writes a line for
// each to `out`.
Ending list_series(textio::Io& io, bool measurements, std::ostream& out, Totals& totals) {
  const std::string_view mode = measurements ? "MR" : "IR";
  std::vector<float> values(crnlist_capacity, unread);
  std::vector<std::int32_t> depths(crnlist_capacity, 0);
  std::array<char, 8> sid;
  std::array<char, 80> title;
  std::int32_t first = 0;
  std::int32_t count = 0;
  std::int32_t nser = 0;
  try {
    for (;;) {
      // The id goes in blank: an id of "******" left from the series before
      // would make "IR" leave the sample depths alone.
      sid.fill(' ');
      depths[0] = no_depth;
      TRRW(io, sid, first, count, values, depths, nser, series_channel, 0, mode, title);
      if (count == end_of_file) break;

      const SeriesLine s = describe(std::string_view(sid.data(), sid.size()), first, count, values,
                                    measurements ? std::span<const std::int32_t>() : depths);
      ++totals.series;
      totals.values += std::max(count, 0);
      switch (coverage_of(s)) {
        case Coverage::whole: break;
        case Coverage::cut_short: ++totals.cut_short; break;
        case Coverage::too_long: ++totals.too_long; break;
      }
      out << table_line(totals.series, s) << '\n';
      std::fill_n(values.begin(), s.stored, unread);
    }

    // TRRW reports the end of the file and a failed read alike; one more
    // read tells them apart.
    static const textio::Layout whole_line = textio::Layout::fixed("(A)");
    std::array<char, 80> line;
    switch (io.read(series_channel, whole_line, {textio::target(line)}, textio::on_error | textio::on_end)) {
      case textio::Outcome::end: return Ending::end_of_file;
      case textio::Outcome::error: return Ending::read_failed;
      case textio::Outcome::done: return Ending::ended_early;
    }
    return Ending::read_failed;
  } catch (const textio::RunEnd& end) {
    // TRRW ended the run (its message is on the error stream already): by
    // its stop, or by the failure report of a read that the operating
    // system refused.
    return end.status == textio::exit_after_failure ? Ending::system_failure : Ending::stopped;
  }
}

int list_file(const Options& o, std::ostream& out, std::ostream& err) {
  DiscardBuffer discard_buffer;
  std::ostream discard(&discard_buffer);
  std::ofstream echo_file;
  std::ostream& echo = o.echo == Echo::file ? echo_file : o.echo == Echo::discard ? discard : err;
  std::istringstream no_input;
  textio::Io io(no_input, echo, err);

  const std::string quoted = "'" + o.series_file + "'";
  if (!io.open(series_channel, o.series_file, textio::OpenStatus::old_file, textio::on_error)) {
    err << "crnlist: cannot open " << quoted << ": " << open_failure(o.series_file) << '\n';
    return crnlist_unreadable;
  }
  if (o.echo == Echo::file) {
    echo_file.open(o.echo_file, std::ios::binary | std::ios::trunc);
    if (!echo_file) {
      err << "crnlist: cannot write the echo file '" << o.echo_file << "'\n";
      return crnlist_unreadable;
    }
  }

  out << heading() << '\n';
  Totals totals;
  const Ending ending = list_series(io, o.measurements, out, totals);
  int status = crnlist_listed;
  switch (ending) {
    case Ending::end_of_file:
      write_summary(out, totals);
      status = totals.cut_short + totals.too_long > 0 ? crnlist_listed_in_part : crnlist_listed;
      break;
    case Ending::read_failed:
      err << "crnlist: " << quoted << ": a read failed after " << totals.series << " series\n";
      status = crnlist_unreadable;
      break;
    case Ending::ended_early:
      err << "crnlist: " << quoted << ": after " << totals.series
          << " series, a headed block with the count -999 ends the reading before the end of the file\n";
      status = crnlist_unreadable;
      break;
    case Ending::stopped:
      err << "crnlist: " << quoted << ": reading stopped after " << totals.series << " series\n";
      status = crnlist_unreadable;
      break;
    case Ending::system_failure:
      err << "crnlist: " << quoted << ": a read failed after " << totals.series << " series\n";
      status = crnlist_system_failure;
      break;
  }
  if (o.echo == Echo::file) {
    echo_file.close();
    if (!echo_file) {
      err << "crnlist: cannot write the echo file '" << o.echo_file << "'\n";
      status = crnlist_unreadable;
    }
  }
  out.flush();
  if (!out) {
    err << "crnlist: cannot write the table\n";
    status = crnlist_unreadable;
  }
  return status;
}

}  // namespace

int run_crnlist(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  const ParsedArgs parsed = parse_args(args);
  if (!parsed.error.empty()) {
    err << "crnlist: " << parsed.error << '\n' << usage_line << '\n';
    return crnlist_usage_error;
  }
  if (parsed.options.help) {
    out << usage_line << "\n\n" << help_text;
    return out ? crnlist_listed : crnlist_unreadable;
  }
  return list_file(parsed.options, out, err);
}

}  // namespace series
