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
#include "crnlist/read_mode_check.hpp"
#include "crnlist/record_check.hpp"
#include "crnlist/site_header.hpp"
#include "crnlist/sites_csv.hpp"
#include "crnlist/table.hpp"
#include "crnlist/table_csv.hpp"
#include "crnlist/values_csv.hpp"
#include "fauxcrn_version.hpp"
#include "series/trrw.hpp"
#include "textio/discard_stream.hpp"
#include "textio/file_stream.hpp"
#include "textio/file_system.hpp"
#include "textio/io.hpp"
#include "textio/trim_blanks.hpp"

namespace crnlist {

namespace {

constexpr std::int32_t series_channel = 10;

// Set into the first sample depth before each "IR" read: a series of index
// records overwrites it, a headed block leaves it, and no 3-column depth
// field can hold it.
constexpr std::int32_t no_depth = std::numeric_limits<std::int32_t>::min();

// What crnlist holds of a line: every column that a record layout reads
// lies within its first 128 KiB (a headed block's own layout, of 8
// characters, reaches at most 99 fields of 999 columns), and the checks that
// look at a line's length take its true length in columns. A line longer
// than any series file holds (64 MiB) ends the listing of its file, so that
// an endless one (a device) ends it at once.
constexpr std::size_t kept_line_bytes = std::size_t{128} << 10;
constexpr std::uint64_t longest_line_bytes = std::uint64_t{64} << 20;
constexpr std::string_view longest_line_text = "64 MiB";

// The text layer's settings for crnlist: those of the environment (TABSIZE),
// a failure report that waits for nobody, since crnlist asks nothing, and
// lines held as far as crnlist looks at them.
textio::IoSettings io_settings() {
  textio::IoSettings settings = textio::IoSettings::from_environment();
  settings.report_waits = false;
  settings.line_bound = {kept_line_bytes, longest_line_bytes};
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
    // reader, with its failure report; a stop (more than 25 text lines) or a
    // line too long only means no.
    if (end.status == textio::exit_after_failure && !end.line_too_long) {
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

// The read mode check of the file's first lines (see read_mode_check.hpp),
// read on a channel of their own before the listing reads the file. Only a
// file that holds lines is looked at, since what is read of a pipe is gone;
// a read that fails leaves the check undecided, and the listing meets the
// failure itself.
ReadModeCheck check_of_first_records(const std::string& name) {
  ReadModeCheck check;
  if (!holds_lines(name)) return check;
  textio::DiscardStream discard;
  std::istringstream no_input;
  std::ostringstream errors;
  textio::Io io(no_input, discard, errors, io_settings());
  if (io.open_name(series_channel, name, textio::OpenStatus::input) != 0) return check;
  static const textio::Layout whole_line = textio::Layout::fixed("(A)");
  std::array<char, 80> line;
  try {
    while (io.read(series_channel, whole_line, {textio::target(line)}, textio::on_error | textio::on_end) ==
               textio::Outcome::done &&
           check.take(io.last_line(series_channel).text)) {
    }
  } catch (const std::bad_alloc&) {
    // A line too long for the memory: the listing meets it and reports it.
  } catch (const textio::RunEnd& end) {
    // A line longer than crnlist takes: the same.
    if (!end.line_too_long) throw;
  }
  return check;
}

// The message for a file whose records are of the other read mode's layout.
std::string other_mode_message(ReadMode mode) {
  return mode == ReadMode::measurement
             ? "the records are index records with sample depths, not measurement records; leave out -m"
             : "the records are measurement records, not index records; add -m";
}

// What crnlist watches of a series as TRRW reads it: the records taken,
// which RecordCheck checks, and the last text line before the first of
// them, which in a chronology file is the header line of the series' grid
// point (the header line of a grid point without values comes before it).
class SeriesWatch final : public series::RecordWatch {
 public:
  void start() {
    check.start();
    records_ = false;
    last_text_.clear();
  }
  void taken(const series::TakenRecord& record) override {
    records_ = true;
    check.taken(record);
  }
  void text_line(std::int64_t, std::string_view text) override {
    if (!records_) last_text_.assign(text);
  }

  // The site of the series read, with its id: that of the header line before
  // its records when it names the series' id; none for a headed block or any
  // other series.
  std::optional<SiteHeader> site(std::string_view id) const {
    if (!records_) return std::nullopt;
    std::optional<SiteHeader> h = site_header(last_text_);
    if (!h || h->id != textio::trim_blanks(id)) return std::nullopt;
    return h;
  }

  RecordCheck check;

 private:
  bool records_ = false;
  std::string last_text_;
};

// How a listing ended.
enum class Ending { end_of_file, read_failed, ended_early, stopped, system_failure, out_of_memory, line_too_long };

// Reads the file on `series_channel` series by series and hands each to the
// outputs.
Ending read_file(textio::Io& io, std::string_view file, ReadMode mode, std::span<SeriesOutput* const> outputs,
                 Totals& totals) {
  const std::string_view code = mode == ReadMode::index ? "IR" : "MR";
  std::vector<float> values(capacity, unread_value);
  std::vector<std::int32_t> depths(capacity, 0);
  std::array<char, 8> sid;
  std::array<char, 80> title;
  std::int32_t first = 0;
  std::int32_t count = 0;
  std::int32_t nser = 0;
  SeriesWatch watch;
  const RecordCheck& check = watch.check;
  try {
    for (;;) {
      // The id goes in blank: an id of "******" left from the series before
      // would make "IR" leave the sample depths alone.
      sid.fill(' ');
      depths[0] = no_depth;
      watch.start();
      series::TRRW(io, sid, first, count, values, depths, nser, series_channel, 0, code, title, &watch);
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
      s.file = file;
      s.number = totals.series + 1;
      s.id = std::string_view(sid.data(), sid.size());
      const std::optional<SiteHeader> site = watch.site(s.id);
      if (site) s.site = &*site;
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
    // system refused; or a read met a line longer than crnlist takes.
    if (end.line_too_long) return Ending::line_too_long;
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
// made before the first series file is read (so that an output that cannot
// be made ends the run before the work), which takes the file's place only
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

// The files of a listing (echo, values, sites, plot), as the options ask for
// them. Made before the series files are opened, since the echo file is
// where the text layer echoes; opened, that is begun, only once a series
// file is open.
class OutputFiles {
 public:
  explicit OutputFiles(const Options& o) {
    if (o.echo == Echo::file) echo.emplace("echo", o.echo_file);
    if (!o.values_file.empty() && o.standard_output != StandardOutput::values) values.emplace("values", o.values_file);
    if (!o.sites_file.empty() && o.standard_output != StandardOutput::sites) sites.emplace("sites", o.sites_file);
    if (!o.plot_file.empty()) plot.emplace("plot", o.plot_file);
    for (std::optional<OutputFile>* f : {&echo, &values, &sites, &plot})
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
    textio::PlacementWait wait;
    wait.waiting = [&err, &wait] {
      err << "crnlist: waiting for another run that is putting files into the folder of the output files ("
          << wait.seconds << " s at most)\n"
          << std::flush;
    };
    if (const int error = textio::put_in_place_together(versions, failed, wait); error != 0)
      return all_[failed]->check(error, err);
    return true;
  }

  std::optional<OutputFile> echo;
  std::optional<OutputFile> values;
  std::optional<OutputFile> sites;
  std::optional<OutputFile> plot;

 private:
  std::vector<OutputFile*> all_;
};

// The outputs that every file of a listing feeds, each series as it is read:
// the table's CSV form on standard output, the values and sites exports, the
// plot. (The text table is one per file.)
class Outputs {
 public:
  Outputs(const Options& o, ReadMode mode, std::ostream& out, OutputFiles& files) {
    if (o.standard_output == StandardOutput::table_csv) all_.push_back(&csv_table_.emplace(out));
    if (!o.values_file.empty()) all_.push_back(&values.emplace(files.values ? files.values->stream() : out));
    if (!o.sites_file.empty()) all_.push_back(&sites_.emplace(files.sites ? files.sites->stream() : out));
    if (files.plot) all_.push_back(&plot.emplace(o.plot_ids, mode, o.smooth_years));
  }
  Outputs(const Outputs&) = delete;
  Outputs& operator=(const Outputs&) = delete;

  std::span<SeriesOutput* const> all() const { return all_; }

  std::optional<ValuesCsv> values;
  std::optional<Plot> plot;

 private:
  std::optional<CsvTable> csv_table_;
  std::optional<SitesCsv> sites_;
  std::vector<SeriesOutput*> all_;
};

// The summary after the last series, and the status of a listing that read
// to the end of the file: a file of lines without a single whole series
// (text, random bytes, or records that TRRW reads in the other mode only) is
// said so, with the hint of the other read mode where it fits.
int status_at_end_of_file(const std::string& file, ReadMode mode, const Totals& totals, std::ostream& summary,
                          std::ostream& err) {
  write_summary(summary, totals);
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

// The message and status of a listing that ended before the end of the file,
// at line `line`.
int status_after_early_ending(const std::string& file, Ending ending, std::int64_t line, const Totals& totals,
                              std::ostream& err) {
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
    case Ending::line_too_long:
      err << error_line("a line longer than " + std::string(longest_line_text) + " ends the reading after " + after,
                        file, line)
          << '\n';
      return exit_unreadable;
  }
  return exit_unreadable;
}

// The worse of two exit statuses: a failure of the system (255) before a file
// that cannot be listed or an output that cannot be written (1), before a
// listing in part (3), before a whole listing (0). A usage error (2) is
// found before any file is read.
int worse_status(int a, int b) {
  const auto rank = [](int status) {
    switch (status) {
      case exit_listed: return 0;
      case exit_listed_in_part: return 1;
      case exit_unreadable: return 2;
      case exit_usage_error: return 3;
      default: return 4;
    }
  };
  return rank(b) > rank(a) ? b : a;
}

// The line that names a file before its block, when more than one file is
// listed; an empty line stands between blocks.
class FileNames {
 public:
  explicit FileNames(bool several) : several_(several) {}
  void write(std::ostream& stream, std::string_view file) {
    if (!several_) return;
    if (written_) stream << '\n';
    stream << "==> " << file << " <==\n";
    written_ = true;
  }

 private:
  bool several_;
  bool written_ = false;
};

// A listing of every series file in turn into the outputs that all of them
// feed; the exit status is the worst of the files'.
class Listing {
 public:
  Listing(const Options& o, std::ostream& out, std::ostream& err)
      : o_(o),
        out_(out),
        err_(err),
        mode_(o.measurements ? ReadMode::measurement : ReadMode::index),
        files_(o),
        echo_(files_.echo ? files_.echo->stream() : o.echo == Echo::discard ? discard_ : err),
        names_(o.series_files.size() > 1) {}

  int run() {
    for (const std::string& file : o_.series_files) {
      if (!list_file(file)) return exit_unreadable;
    }
    return finish();
  }

 private:
  // Lists one file; false when the output files cannot be begun, which ends
  // the run before any series is listed.
  bool list_file(const std::string& file) {
    std::istringstream no_input;
    textio::Io io(no_input, echo_, err_, io_settings());
    if (const int error = io.open_name(series_channel, file, textio::OpenStatus::input); error != 0) {
      err_ << error_line("cannot open the series file: " + textio::system_error_text(error), file) << '\n';
      failed(exit_unreadable);
      return true;
    }
    if (check_of_first_records(file).refuses(mode_)) {
      err_ << error_line(other_mode_message(mode_), file) << '\n';
      failed(exit_unreadable);
      return true;
    }
    if (!outputs_) {
      if (!files_.open(err_)) return false;
      outputs_.emplace(o_, mode_, out_, files_);
    }

    // The text table is the file's own; the CSV outputs take every file.
    const bool table = o_.standard_output == StandardOutput::table;
    std::ostream& summary = table ? out_ : err_;
    std::optional<TextTable> text_table;
    std::vector<SeriesOutput*> outputs;
    if (table) {
      names_.write(out_, file);
      outputs.push_back(&text_table.emplace(out_));
    }
    outputs.insert(outputs.end(), outputs_->all().begin(), outputs_->all().end());

    Totals totals;
    const Ending ending = read_file(io, file, mode_, outputs, totals);
    if (outputs_->values) outputs_->values->flush();
    if (ending != Ending::end_of_file) {
      failed(status_after_early_ending(file, ending, io.last_line(series_channel).number, totals, err_));
      return true;
    }
    if (!table) names_.write(summary, file);
    const int status = status_at_end_of_file(file, mode_, totals, summary, err_);
    if (status == exit_unreadable) place_outputs_ = false;
    status_ = worse_status(status_, status);
    return true;
  }

  // A file that was not listed to its end: the outputs stay as they were.
  void failed(int status) {
    status_ = worse_status(status_, status);
    place_outputs_ = false;
  }

  // The plot, standard output and the output files, after the last file.
  // The output files take their places, all together, only when every file
  // was listed (some series in part, or with an id of --series missing, too)
  // and all of them were written: otherwise each file stays as it was.
  int finish() {
    if (!outputs_) return status_;  // not one file could be opened
    if (outputs_->plot) {
      const bool one_file = o_.series_files.size() == 1;
      for (const std::string& id : outputs_->plot->missing_ids()) {
        err_ << (one_file ? error_line("no series with the id '" + id + "'", o_.series_files.front())
                          : error_line("no series with the id '" + id + "' in any of the files"))
             << '\n';
        status_ = worse_status(status_, exit_unreadable);
      }
      std::string title = o_.plot_title;
      if (title.empty()) {
        for (const std::string& file : o_.series_files) {
          if (!title.empty()) title += ", ";
          title += textio::last_part_of_path(file);
        }
      }
      files_.plot->stream() << outputs_->plot->svg(title);
    }
    out_.flush();
    if (!out_) {
      err_ << standard_output_error(out_) << '\n';
      status_ = worse_status(status_, exit_unreadable);
      place_outputs_ = false;
    }
    if (!files_.finish(place_outputs_, err_)) status_ = worse_status(status_, exit_unreadable);
    return status_;
  }

  const Options& o_;
  std::ostream& out_;
  std::ostream& err_;
  const ReadMode mode_;
  textio::DiscardStream discard_;
  OutputFiles files_;
  std::ostream& echo_;
  FileNames names_;
  std::optional<Outputs> outputs_;  // made when the first file is open
  int status_ = exit_listed;
  bool place_outputs_ = true;
};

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

int run(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
        const textio::FileIdentity* out_file) {
  ParsedArgs parsed = parse_args(args);
  if (parsed.error.empty() && !parsed.options.help && !parsed.options.version) parsed.error = output_clash(parsed.options);
  if (!parsed.error.empty()) {
    err << error_line(parsed.error) << '\n' << usage_line << '\n';
    return exit_usage_error;
  }
  if (const std::string foreign = parsed.options.help || parsed.options.version ? std::string()
                                                                                 : output_through_foreign_link(parsed.options);
      !foreign.empty()) {
    err << error_line(foreign) << '\n';
    return exit_unreadable;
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
  if (out_file != nullptr) {
    if (const std::string file = series_file_that_is(*out_file, parsed.options); !file.empty()) {
      err << error_line("standard output is this series file, which would be written while it is read", file)
          << '\n';
      return exit_unreadable;
    }
  }
  try {
    return Listing(parsed.options, out, err).run();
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
