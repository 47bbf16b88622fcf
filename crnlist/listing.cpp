#include "crnlist/listing.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "crnlist/command_line.hpp"
#include "crnlist/error_line.hpp"
#include "crnlist/listed_series.hpp"
#include "crnlist/output_targets.hpp"
#include "crnlist/plot.hpp"
#include "crnlist/record_check.hpp"
#include "crnlist/table.hpp"
#include "crnlist/table_csv.hpp"
#include "crnlist/values_csv.hpp"
#include "fauxcrn_version.hpp"
#include "series/trrw.hpp"
#include "textio/discard_stream.hpp"
#include "textio/file_stream.hpp"
#include "textio/file_system.hpp"
#include "textio/io.hpp"

namespace crnlist {

namespace {

constexpr std::int32_t series_channel = 10;

// Set into the first sample depth before each "IR" read: a series of index
// records overwrites it, a headed block leaves it, and no 3-column depth
// field can hold it.
constexpr std::int32_t no_depth = std::numeric_limits<std::int32_t>::min();

// The text layer's settings for crnlist: those of the environment (TABSIZE),
// and a failure report that waits for nobody, since crnlist asks nothing.
textio::IoSettings io_settings() {
  textio::IoSettings settings = textio::IoSettings::from_environment();
  settings.report_waits = false;
  return settings;
}

// The message for standard output that could not be written.
std::string standard_output_error(std::ostream& out) {
  return error_line("cannot write to standard output: " + textio::system_error_text(textio::stream_error(out)));
}

// Whether TRRW reads a whole series from the start of the file in the other
// read mode: the hint for a file that holds no series in the mode asked for.
bool reads_in_other_mode(const std::string& name, ReadMode mode, std::ostream& err) {
  textio::DiscardStream discard;
  std::istringstream no_input;
  std::ostringstream errors;
  textio::Io io(no_input, discard, errors, io_settings());
  if (io.open_name(series_channel, name, textio::OpenStatus::input) != 0) return false;
  std::vector<float> values(capacity);
  std::vector<std::int32_t> depths(capacity);
  std::array<char, 8> sid{};
  std::array<char, 80> title;
  std::int32_t first = 0;
  std::int32_t count = 0;
  std::int32_t nser = 0;
  try {
    series::TRRW(io, sid, first, count, values, depths, nser, series_channel, 0,
                 mode == ReadMode::index ? "MR" : "IR", title);
  } catch (const textio::RunEnd& end) {
    // A read that the operating system refused ends crnlist as it ends every
    // reader, with its failure report; a stop (more than 25 text lines) only
    // means no.
    if (end.status == textio::exit_after_failure) {
      err << errors.str();
      throw;
    }
    return false;
  }
  return count > 0;
}

// Whether the file holds at least one line: a regular file that is not
// empty. (Of a pipe, what was read is gone.)
bool holds_lines(const std::string& name) {
  textio::FileFacts facts;
  return textio::file_facts(name, facts) == 0 && facts.kind == textio::FileKind::regular && facts.size > 0;
}

// How a listing ended.
enum class Ending { end_of_file, read_failed, ended_early, stopped, system_failure, out_of_memory };

// Reads the file on `series_channel` series by series and hands each to the
// outputs.
Ending read_file(textio::Io& io, ReadMode mode, std::span<SeriesOutput* const> outputs, Totals& totals) {
  const std::string_view code = mode == ReadMode::index ? "IR" : "MR";
  std::vector<float> values(capacity, unread_value);
  std::vector<std::int32_t> depths(capacity, 0);
  std::array<char, 8> sid;
  std::array<char, 80> title;
  std::int32_t first = 0;
  std::int32_t count = 0;
  std::int32_t nser = 0;
  RecordCheck check;
  try {
    for (;;) {
      // The id goes in blank: an id of "******" left from the series before
      // would make "IR" leave the sample depths alone.
      sid.fill(' ');
      depths[0] = no_depth;
      check.start();
      series::TRRW(io, sid, first, count, values, depths, nser, series_channel, 0, code, title, &check);
      // TRRW reports a series whose records stop without an end marker as
      // the end of the file, but the values it read stand in the arrays.
      const bool file_ended = count == series::end_of_file_count;
      if (file_ended) {
        count = static_cast<std::int32_t>(std::find_if(values.begin(), values.end(), is_unread) - values.begin());
        if (count == 0) break;
      }
      // Of a series with a record fault, only the values before it are
      // listed; those after it stay in the arrays as TRRW read them, unlisted.
      const RecordFault fault = check.fault();
      const std::int32_t read_count = std::max(count, 0);
      if (fault != RecordFault::none)
        count = static_cast<std::int32_t>(std::min<std::int64_t>(count, check.sound_values()));

      const std::size_t stored = std::min(capacity, static_cast<std::size_t>(std::max(count, 0)));
      ListedSeries s;
      s.number = totals.series + 1;
      s.id = std::string_view(sid.data(), sid.size());
      s.first = first;
      s.count = count;
      s.mode = mode;
      s.values = std::span<const float>(values.data(), stored);
      if (mode == ReadMode::index && stored > 0 && depths[0] != no_depth)
        s.depths = std::span<const std::int32_t>(depths.data(), stored);
      s.stats = statistics_of(s.values, s.depths);
      // A record cut short by the end of the file is the file's end inside
      // the series, and marked so.
      if (fault == RecordFault::out_of_place ||
          (fault == RecordFault::cut_short && !(file_ended && check.fault_in_last_record()))) {
        s.coverage = fault == RecordFault::out_of_place ? Coverage::out_of_place : Coverage::record_cut;
        s.fault_line = check.fault_line();
      } else {
        s.coverage = coverage_of(count, s.stats, file_ended);
      }
      totals.add(count, s.coverage);
      if (file_ended) ++totals.unended;
      for (SeriesOutput* output : outputs) output->add(s);
      std::fill_n(values.begin(), std::min(capacity, static_cast<std::size_t>(read_count)), unread_value);
      if (file_ended) break;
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
  } catch (const std::bad_alloc&) {
    // A line too long for the memory (a line of TABs under a large TABSIZE
    // expands to many times its length) ends the reading with the text
    // layer's report; what was listed so far stays, and the outputs are
    // closed as after any other ending.
    try {
      io.fail_out_of_memory();
    } catch (const textio::RunEnd&) {
    }
    return Ending::out_of_memory;
  }
}

// A file that crnlist writes: a new version beside the file of that name,
// made before the series file is read (so that an output that cannot be
// made ends the run before the work), which takes the file's place only
// when the listing has ended well. A write that fails is held and told at
// the end, naming the file.
class OutputFile {
 public:
  OutputFile(std::string_view what, std::string name) : what_(what), name_(std::move(name)) {}

  bool open(std::ostream& err) { return check(file_.open(name_), err); }
  // Writes what is held; false (and the message) when any write failed.
  bool finish(std::ostream& err) { return check(file_.finish(), err); }
  std::ostream& stream() { return file_.stream(); }
  textio::NewVersion& version() { return file_.version(); }

  // False for an error of the system, with the message that names the file.
  bool check(int error, std::ostream& err) {
    if (error == 0) return true;
    err << error_line("cannot write the " + std::string(what_) + " file: " + textio::system_error_text(error), name_)
        << '\n';
    return false;
  }

 private:
  std::string_view what_;
  std::string name_;
  textio::ReplacedFile file_;
};

// The files of a listing (echo, values, plot), as the options ask for them.
// Made before the series file is opened, since the echo file is where the
// text layer echoes; opened, that is begun, only once the series file is
// open.
class OutputFiles {
 public:
  explicit OutputFiles(const Options& o) {
    if (o.echo == Echo::file) echo.emplace("echo", o.echo_file);
    if (!o.values_file.empty() && o.standard_output != StandardOutput::values) values.emplace("values", o.values_file);
    if (!o.plot_file.empty()) plot.emplace("plot", o.plot_file);
    for (std::optional<OutputFile>* f : {&echo, &values, &plot})
      if (*f) all_.push_back(&**f);
  }
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;

  // Begins every file; false (and the message) at the first that cannot be.
  bool open(std::ostream& err) {
    for (OutputFile* f : all_)
      if (!f->open(err)) return false;
    return true;
  }

  // Writes what each file holds and, when all were written and `place`,
  // puts them in their places together; false (and the messages) when any
  // of that failed.
  bool finish(bool place, std::ostream& err) {
    bool written = true;
    for (OutputFile* f : all_) written = f->finish(err) && written;
    if (!written || !place) return written;
    std::vector<textio::NewVersion*> versions;
    for (OutputFile* f : all_) versions.push_back(&f->version());
    std::size_t failed = 0;
    if (const int error = textio::put_in_place_together(versions, failed); error != 0)
      return all_[failed]->check(error, err);
    return true;
  }

  std::optional<OutputFile> echo;
  std::optional<OutputFile> values;
  std::optional<OutputFile> plot;

 private:
  std::vector<OutputFile*> all_;
};

// The outputs of a listing, each fed every series as it is read: the table
// or its CSV form on standard output, the values export, the plot.
class Outputs {
 public:
  Outputs(const Options& o, ReadMode mode, std::ostream& out, OutputFiles& files) {
    switch (o.standard_output) {
      case StandardOutput::table: all_.push_back(&text_table_.emplace(out)); break;
      case StandardOutput::table_csv: all_.push_back(&csv_table_.emplace(out)); break;
      case StandardOutput::values: break;
    }
    if (!o.values_file.empty()) all_.push_back(&values.emplace(files.values ? files.values->stream() : out));
    if (files.plot) all_.push_back(&plot.emplace(o.plot_ids, mode, o.smooth_years));
  }
  Outputs(const Outputs&) = delete;
  Outputs& operator=(const Outputs&) = delete;

  std::span<SeriesOutput* const> all() const { return all_; }

  std::optional<ValuesCsv> values;
  std::optional<Plot> plot;

 private:
  std::optional<TextTable> text_table_;
  std::optional<CsvTable> csv_table_;
  std::vector<SeriesOutput*> all_;
};

// The summary after the last series, and the status of a listing that read
// to the end of the file: a file of lines without a single whole series
// (text, random bytes, or measurement records read as index records) is
// said so, with the hint of the other read mode where it fits.
int status_at_end_of_file(const Options& o, ReadMode mode, const Totals& totals, std::ostream& out,
                          std::ostream& err) {
  const std::string& file = o.series_file;
  write_summary(o.standard_output == StandardOutput::table ? out : err, totals);
  if (totals.series != totals.unended || !holds_lines(file))
    return totals.some_in_part() ? exit_listed_in_part : exit_listed;
  if (reads_in_other_mode(file, mode, err)) {
    if (mode == ReadMode::measurement)
      err << error_line("holds no series of measurement records", file) << '\n'
          << error_line("its lines look like index records: try without -m", file) << '\n';
    else
      err << error_line("holds no series of index records", file) << '\n'
          << error_line("its lines look like measurement records: try -m", file) << '\n';
    return exit_unreadable;
  }
  if (totals.series == 0) {
    err << error_line("holds lines but no series", file) << '\n';
    return exit_unreadable;
  }
  return totals.some_in_part() ? exit_listed_in_part : exit_listed;
}

// The message and status of a listing that ended before the end of the file.
int status_after_early_ending(const std::string& file, Ending ending, const Totals& totals, std::ostream& err) {
  const std::string after = std::to_string(totals.series) + " series";
  switch (ending) {
    case Ending::end_of_file:  // no early ending: status_at_end_of_file
      return exit_listed;
    case Ending::read_failed:
      err << error_line("a read failed after " + after, file) << '\n';
      return exit_unreadable;
    case Ending::ended_early:
      err << error_line("after " + after +
                            ", a headed block with the count -999 ends the reading before the end of the file",
                        file)
          << '\n';
      return exit_unreadable;
    case Ending::stopped:
      err << error_line("reading stopped after " + after, file) << '\n';
      return exit_unreadable;
    case Ending::system_failure:
      err << error_line("a read failed after " + after, file) << '\n';
      return exit_system_failure;
    case Ending::out_of_memory:
      err << error_line("not enough memory to read on after " + after, file) << '\n';
      return exit_system_failure;
  }
  return exit_unreadable;
}

int list_file(const Options& o, std::ostream& out, std::ostream& err) {
  OutputFiles files(o);
  textio::DiscardStream discard;
  std::ostream& echo = files.echo ? files.echo->stream() : o.echo == Echo::discard ? discard : err;
  std::istringstream no_input;
  textio::Io io(no_input, echo, err, io_settings());

  const std::string& file = o.series_file;
  if (const int error = io.open_name(series_channel, file, textio::OpenStatus::input); error != 0) {
    err << error_line("cannot open the series file: " + textio::system_error_text(error), file) << '\n';
    return exit_unreadable;
  }
  if (!files.open(err)) return exit_unreadable;

  const ReadMode mode = o.measurements ? ReadMode::measurement : ReadMode::index;
  Outputs outputs(o, mode, out, files);
  Totals totals;
  const Ending ending = read_file(io, mode, outputs.all(), totals);
  if (outputs.values) outputs.values->flush();
  int status = ending == Ending::end_of_file ? status_at_end_of_file(o, mode, totals, out, err)
                                             : status_after_early_ending(file, ending, totals, err);

  // The output files take their places, all together, only when every
  // series was listed (some in part, or with an id of --series missing, too)
  // and all of them were written: otherwise each file stays as it was.
  bool place_outputs = ending == Ending::end_of_file && status != exit_unreadable;
  if (outputs.plot) {
    for (const std::string& id : outputs.plot->missing_ids()) {
      err << error_line("no series with the id '" + id + "'", file) << '\n';
      status = exit_unreadable;
    }
    files.plot->stream() << outputs.plot->svg(o.plot_title.empty() ? textio::last_part_of_path(file) : o.plot_title);
  }
  out.flush();
  if (!out) {
    err << standard_output_error(out) << '\n';
    status = exit_unreadable;
    place_outputs = false;
  }
  if (!files.finish(place_outputs, err) && status != exit_system_failure) status = exit_unreadable;
  return status;
}

// The text layer's out-of-memory report on `err`; returns its exit status.
int out_of_memory(std::ostream& err) {
  textio::DiscardStream discard;
  std::istringstream no_input;
  textio::Io io(no_input, discard, err, io_settings());
  try {
    io.fail_out_of_memory();
  } catch (const textio::RunEnd& end) {
    return end.status;
  }
}

}  // namespace

int run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  ParsedArgs parsed = parse_args(args);
  if (parsed.error.empty() && !parsed.options.help && !parsed.options.version) parsed.error = output_clash(parsed.options);
  if (!parsed.error.empty()) {
    err << error_line(parsed.error) << '\n' << usage_line << '\n';
    return exit_usage_error;
  }
  if (parsed.options.help || parsed.options.version) {
    if (parsed.options.help)
      out << usage_line << "\n\n" << help_text;
    else
      out << "crnlist " << fauxcrn_version << '\n';
    if (out.flush()) return exit_listed;
    err << standard_output_error(out) << '\n';
    return exit_unreadable;
  }
  try {
    return list_file(parsed.options, out, err);
  } catch (const textio::RunEnd& end) {
    // The failure report of the read that looks for the hint, on the error
    // stream already.
    return end.status;
  } catch (const std::bad_alloc&) {
    // Memory ran out outside the reading itself: the same report, and the
    // same status, never a crash.
    return out_of_memory(err);
  }
}

}  // namespace crnlist
