#pragma once
// The run's input and output: the console, the file channels, and the end of
// the run.
//
// Every write and read names a channel: `console_unit` for the console, or a
// file channel number. A read returns only the outcomes its caller has a
// branch for; any other outcome, a read that the operating system refused
// (an error branch is for data that cannot be converted, never for that), and
// any failure of a write, open, close, rewind or backspace, ends the run with
// the failure report. The end of a run (a stop or the failure report) throws
// `RunEnd`, which carries the exit status to the program's entry point; it is
// the one non-local exit.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textio/console.hpp"
#include "textio/file_channel.hpp"
#include "textio/free_form.hpp"
#include "textio/layout.hpp"
#include "textio/layout_walk.hpp"
#include "textio/line_builder.hpp"
#include "textio/outcome.hpp"

namespace textio {

inline constexpr int console_unit = -1;
// How an internal line is named in the failure report.
inline constexpr int internal_unit = -2;

// Thrown by a stop and by the failure report; caught only at the entry point.
struct RunEnd {
  int status;
  // The run ended at a line longer than its file channel takes (see
  // IoSettings::line_bound), without a report: the status is that of the
  // failure report, and the program that set the bound says what happened,
  // naming the line by last_line().
  bool line_too_long = false;
};

inline constexpr int exit_after_stop = 0;
inline constexpr int exit_after_failure = 255;

struct IoSettings {
  int tab_width = 8;                  // TABSIZE
  unsigned create_mask = 0;           // UMASK: bits taken away from 0664 for new files
  // Whether the failure report asks the user to press Return and waits for
  // it; a run with nobody at the console ends at once.
  bool report_waits = true;
  // The file that the console's output is written into, when it is a regular
  // file (standard output redirected to a file); empty otherwise. No input
  // of the run may be that file.
  FileIdentity console_file{};
  // How much of a line the file channels hold (see FileChannel): whole
  // lines by default. A read that meets a line longer than the bound
  // allows ends the run (RunEnd::line_too_long).
  LineBound line_bound{};
  // Taken from the environment variables TABSIZE and UMASK.
  static IoSettings from_environment();
};

// The file a blank-padded name field names: the field without its leading
// and trailing blanks.
std::string_view file_name_of(std::string_view field);

// The operation named in the failure report.
enum class Op { read, write, open, close, rewind, backspace };

class Io {
 public:
  Io(std::istream& in, std::ostream& out, std::ostream& err,
     IoSettings settings = IoSettings::from_environment());
  ~Io();
  Io(const Io&) = delete;
  Io& operator=(const Io&) = delete;

  // Writes `values` by `layout` to a channel.
  void write(int unit, const Layout& layout, std::span<const Value> values);
  void write(int unit, const Layout& layout, std::initializer_list<Value> values = {}) {
    write(unit, layout, std::span<const Value>(values.begin(), values.size()));
  }
  // Writes `text` as one whole line: the same as write() with the layout
  // "(A)", without walking a layout. For lines laid out in advance.
  void write_line(int unit, std::string_view text);
  // Writes `lines`, whole lines each ending in '\n' and laid out in advance,
  // as write_line() would write them one by one.
  void write_lines(int unit, std::string_view lines);
  // Room for `size` bytes of such lines, to be laid down in place and handed
  // over by add_lines(): for a file channel at the end of its held output,
  // so that the lines reach the file without another copy; for the console
  // in a buffer of its own. The lines hold no carriage return. The room is
  // valid until the next operation on the channel.
  std::span<char> line_room(int unit, std::size_t size);
  // Writes the first `size` bytes of the room that line_room() gave, as
  // write_lines() would write them.
  void add_lines(int unit, std::size_t size);
  // Writes into a fixed-length text: one line, blanks after the end of data.
  void write_internal(std::span<char> text, const Layout& layout, std::span<const Value> values);
  void write_internal(std::span<char> text, const Layout& layout, std::initializer_list<Value> values) {
    write_internal(text, layout, std::span<const Value>(values.begin(), values.size()));
  }

  // Reads the next line(s) of a channel by `layout` into `targets`.
  [[nodiscard]] Outcome read(int unit, const Layout& layout, std::span<const Target> targets,
                             Branches branches);
  [[nodiscard]] Outcome read(int unit, const Layout& layout, std::initializer_list<Target> targets,
                             Branches branches) {
    return read(unit, layout, std::span<const Target>(targets.begin(), targets.size()), branches);
  }
  [[nodiscard]] Outcome read(int unit, const Layout& layout, const TargetList& targets,
                             Branches branches);
  // A line as read from a file channel or the console: its line in the
  // file, its length in columns (TABs expanded), whether a line end followed
  // it (a last line that the file ends inside has none), and its text, valid
  // until the channel's next read.
  struct LineShape {
    std::int64_t number = 0;
    std::size_t columns = 0;
    bool ended = false;
    std::string_view text;
  };
  // Reads the next line of a channel whole: the same as read() with the
  // layout "(A)" into a text as long as the line, without walking a layout
  // or copying the line; `line` is the line read, as last_line() gives it.
  // For readers that look at a line before they choose how to read it.
  [[nodiscard]] Outcome read_line(int unit, LineShape& line, Branches branches);
  // Reads a fixed-length text as one line (an internal line): a read that
  // needs a second line meets its end.
  [[nodiscard]] Outcome read_internal(std::string_view text, const Layout& layout,
                                      std::span<const Target> targets, Branches branches);
  [[nodiscard]] Outcome read_internal(std::string_view text, const Layout& layout,
                                      std::initializer_list<Target> targets, Branches branches) {
    return read_internal(text, layout, std::span<const Target>(targets.begin(), targets.size()),
                         branches);
  }
  // Reads one free-form list from a channel.
  [[nodiscard]] Outcome read_list(int unit, std::span<const ListTarget> targets, Branches branches);
  // Where the last free-form list read stood in its file: its lines, whether
  // its last line held more entries than it took, the entry it could not
  // convert.
  const ListPlace& last_list() const { return free_form_.place(); }
  // The line last read from a file channel or the console (all zero for a
  // free channel).
  LineShape last_line(int unit);

  // Opens a file channel by a blank-padded name (leading and trailing blanks
  // do not count). Returns true when open; false only with an error branch.
  //
  // A file opened with the status `replace` is written as a new version
  // beside it. Closing its channel completes the version; the completed
  // versions of a run take their files' places together when the run puts
  // its outputs in place (put_outputs_in_place, or a stop with status 0). A
  // run that ends otherwise (the failure report, a stop with another status,
  // a signal) leaves every such file as it was.
  [[nodiscard]] bool open(int unit, std::string_view name, OpenStatus status, Branches branches);
  // Opens a file channel by a blank-padded name, as open() does, and hands
  // back why it could not: 0 when open, else the system's error number; the
  // channel is then free and the run goes on.
  [[nodiscard]] int open_name(int unit, std::string_view name, OpenStatus status);
  // Opens a file channel by a path taken exactly as given, blanks included.
  // Returns 0 when open, else the system's error number; the channel is then
  // free and the run goes on.
  [[nodiscard]] int open_path(int unit, const std::string& path, OpenStatus status);
  void close(int unit);
  // Puts the completed new versions of the files opened to be replaced in
  // their places, all of them or, after the failure report, none. Another
  // run that puts files into the same directory is waited for as `wait`
  // says; after the longest wait the failure report ends the run.
  void put_outputs_in_place(const PlacementWait& wait = {});
  // Whether the file that a channel opened to be replaced had an access
  // control list that its new version could not be given.
  bool replaced_without_acl(int unit);
  // A file this run opened: what it is, the name it was opened under, and
  // whether it was opened to be written.
  struct OpenedFile {
    FileIdentity identity;
    std::string name;
    bool output;
  };
  // The file this run opened that `path` leads to (the same file under any
  // name: a link, another path), or nullptr when it opened no such file.
  const OpenedFile* opened_as(const std::string& path) const;
  // Counts a file that the run reads without a channel (a NetCDF file) among
  // the files it opened for input, so that no output may be that file.
  void count_as_input(const std::string& path);
  // Whether `path` leads to the file that the console's output is written
  // into: reading it as an input would read the run's own console text, and
  // the console would write into the input.
  bool console_writes_into(const std::string& path) const { return leads_to(path, settings_.console_file); }
  void rewind(int unit);
  void backspace(int unit);

  // The pause: shows the message after one blank, then waits for the user to
  // press Return. With an end branch, the end of the console input is handed
  // back instead of ending the run.
  [[nodiscard]] Outcome pause(std::string_view message, Branches branches);

  // Ends the run: open channels closed with their output written, a message
  // that is not blank shown on the error stream, exit status 0 unless the
  // caller names another (a run that ends because its input was bad).
  [[noreturn]] void stop(std::string_view message = {}, int status = exit_after_stop);
  // Ends the run with the failure report and exit status 255: a failure found
  // by the text layer itself, or one that the operating system reported. The
  // report's lines on the error stream: the heading, the message, the
  // operation and unit, and for a file channel "? FILE=" with the file's name.
  [[noreturn]] void fail(Op op, int unit, std::string_view message);
  [[noreturn]] void fail_system(Op op, int unit, int err);
  // Ends the run when memory runs out: the report names no operation, since
  // none of them failed.
  [[noreturn]] void fail_out_of_memory();

  // A line on the error stream beside the dialogue (a warning about the
  // data, the details of an error): it changes nothing the dialogue shows.
  void note(std::string_view line) { console_.write_error(line); }

  const IoSettings& settings() const { return settings_; }

 private:
  Console console_;
  IoSettings settings_;
  // A file channel number, its channel, and the name of the file it was last
  // opened on (also when that open failed), cleared when the channel is
  // closed without failure: the failure report names the file.
  struct Slot {
    int number;
    std::unique_ptr<FileChannel> channel;
    std::string file_name;
  };
  std::vector<Slot> channels_;
  std::vector<OpenedFile> opened_;
  // Completed new versions not yet in place, with their channels and names.
  struct Completed {
    int unit;
    std::string name;
    NewVersion version;
  };
  std::vector<Completed> completed_;
  LineBuilder line_;
  FreeFormReader free_form_;
  std::string console_room_;  // line_room() for the console

  FileChannel* channel(int unit);  // nullptr when the unit is not connected
  LineInput& input(Op op, int unit);
  Outcome apply(RawOutcome raw, Op op, int unit, Branches branches);
  // Ends the run for a write that a layout could not make.
  void check_layout_fault(WriteFault fault, int unit);
  void close_all_for_report();
  [[noreturn]] void fail_placing(const Completed& c, int err);
  Slot* slot(int unit);  // nullptr when the unit was never opened
  [[noreturn]] void report(std::string_view heading, std::string_view message, Op op, int unit);
  void report_lines(std::string_view heading, std::string_view message);
  [[noreturn]] void end_report();
};

}  // namespace textio
