/*
 * Routes reads and writes to the console, a numbered file channel or an internal text, and turns
 * what goes wrong into an outcome the caller has a branch for or into the end of the run. Writes
 * walk a layout into a LineSink; layout reads walk it over a LineInput, and the raw outcome then
 * passes through apply(). Closing a channel moves its new version, if it has one, into completed_,
 * and put_outputs_in_place() later places them together. Failures go through the report, which
 * first closes the channels and drops the versions, then throws RunEnd.
 */
#include "textio/io.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "textio/line_clean.hpp"
#include "textio/trim_blanks.hpp"

namespace textio {

namespace {

constexpr unsigned new_file_mode = 0664;

// Keeps no error number of its own: after a refused line, write() asks the console for it by
// write_errno().
class ConsoleSink final : public LineSink {
 public:
  explicit ConsoleSink(Console& console) : console_(console) {}
  bool put_line(std::string_view text, bool line_end) override {
    return console_.write_line(text, line_end);
  }

 private:
  Console& console_;
};

// put_line() can only say yes or no, so the error number of the channel is kept in `error`, where
// write() picks it up after the walk.
class ChannelSink final : public LineSink {
 public:
  explicit ChannelSink(FileChannel& channel) : channel_(channel) {}
  bool put_line(std::string_view text, bool line_end) override {
    error = channel_.write_line(text, line_end);
    return error == 0;
  }
  int error = 0;

 private:
  FileChannel& channel_;
};

// An internal line takes exactly one line of at most its own length.
class InternalSink final : public LineSink {
 public:
  explicit InternalSink(std::span<char> text) : text_(text) {}
  bool put_line(std::string_view line, bool) override {
    // A second line, or one longer than the text, is refused before anything is copied, so the
    // text keeps what it held. A text of 5 characters takes a line of 3 and gets 2 blanks after
    // it; a line of 6 is refused.
    if (used_ || line.size() > text_.size()) return false;
    std::copy(line.begin(), line.end(), text_.begin());
    std::fill(text_.begin() + static_cast<std::ptrdiff_t>(line.size()), text_.end(), ' ');
    used_ = true;
    return true;
  }

 private:
  std::span<char> text_;
  bool used_ = false;
};

const char* op_name(Op op) {
  switch (op) {
    case Op::read: return "READ";
    case Op::write: return "WRITE";
    case Op::open: return "OPEN";
    case Op::close: return "CLOSE";
    case Op::rewind: return "REWIND";
    case Op::backspace: return "BACKSPACE";
  }
  return "?";
}

// The console and internal lines have negative numbers that are no channel, so the report shows a
// word in their place.
std::string unit_name(int unit) {
  if (unit == console_unit) return "*";
  if (unit == internal_unit) return "INTERNAL";
  return std::to_string(unit);
}

constexpr std::string_view past_end = "Attempt to read past end of file";
constexpr std::string_view illegal_character = "Illegal character in numeric input";
constexpr std::string_view record_too_long =
    "Attempt to write a record longer than specified record length";

}  // namespace

std::string_view file_name_of(std::string_view field) { return trim_blanks(field); }

// UMASK is read as octal: "022" takes the write bit from group and others. A value that is unset,
// empty or malformed leaves the mask at its default of 0.
IoSettings IoSettings::from_environment() {
  IoSettings s;
  s.tab_width = tab_width_from_environment();
  if (const char* text = std::getenv("UMASK"); text != nullptr && *text != '\0') {
    unsigned bits = 0;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, bits, 8);
    // The whole text must be octal digits: "22x" stops before the end and " 22" does not start
    // with a digit. "1000" is 512, above 0777 (511), and is ignored too.
    if (ec == std::errc{} && ptr == end && bits <= 0777) s.create_mask = bits;
  }
  return s;
}

// The tab width comes from the parameter and not from settings_, because console_ is declared
// first and so is built before settings_ holds anything.
Io::Io(std::istream& in, std::ostream& out, std::ostream& err, IoSettings settings)
    : console_(in, out, err, settings.tab_width), settings_(settings) {}

// Puts no file in place: completed versions reach their places only through
// put_outputs_in_place().
Io::~Io() = default;

// A slot stays in the list after its file is closed and is used again by the next open of that
// unit. The pointer holds only until open_path() adds another slot.
Io::Slot* Io::slot(int unit) {
  for (Slot& s : channels_)
    if (s.number == unit) return &s;
  return nullptr;
}

// A slot whose file is closed, or whose open failed, counts as not connected here, although slot()
// still finds it.
FileChannel* Io::channel(int unit) {
  Slot* s = slot(unit);
  return s != nullptr && s->channel->is_open() ? s->channel.get() : nullptr;
}

// The common start of the channel reads. A unit without an open file ends the run with EBADF
// before any target is touched; fail_system() does not return, so `ch` is not null after the
// check.
LineInput& Io::input(Op op, int unit) {
  if (unit == console_unit) return console_;
  FileChannel* ch = channel(unit);
  if (ch == nullptr) fail_system(op, unit, EBADF);
  ch->begin_read();
  return *ch;
}

void Io::write(int unit, const Layout& layout, std::span<const Value> values) {
  WriteFault fault;
  int error = 0;
  if (unit == console_unit) {
    ConsoleSink sink(console_);
    fault = write_layout(layout, values, line_, sink);
    if (fault == WriteFault::line_refused) error = console_.write_errno();
  } else {
    FileChannel* ch = channel(unit);
    if (ch == nullptr) fail_system(Op::write, unit, EBADF);
    ChannelSink sink(*ch);
    fault = write_layout(layout, values, line_, sink);
    error = sink.error;
  }
  // Must come before check_layout_fault(), which lets line_refused pass without a word.
  if (fault == WriteFault::line_refused) fail_system(Op::write, unit, error);
  check_layout_fault(fault, unit);
}

void Io::write_line(int unit, std::string_view text) {
  if (unit == console_unit) {
    if (!console_.write_line(text, true)) fail_system(Op::write, unit, console_.write_errno());
    return;
  }
  FileChannel* ch = channel(unit);
  if (ch == nullptr) fail_system(Op::write, unit, EBADF);
  if (const int error = ch->write_line(text, true); error != 0) fail_system(Op::write, unit, error);
}

// Empty text returns before the unit is looked up, so it is no failure even on a unit that is not
// connected.
void Io::write_lines(int unit, std::string_view lines) {
  if (lines.empty()) return;
  if (unit == console_unit) {
    // With "a\nb\n" the first turn writes "a" and moves to 2, the second writes "b" and moves to
    // 4, the size. The closing '\n' is required: stepping past it is what ends the loop.
    for (std::size_t from = 0; from < lines.size();) {
      const std::size_t stop = lines.find('\n', from);
      write_line(unit, lines.substr(from, stop - from));
      from = stop + 1;
    }
    return;
  }
  FileChannel* ch = channel(unit);
  if (ch == nullptr) fail_system(Op::write, unit, EBADF);
  // The block already carries its line ends, hence false: the channel is not to add another.
  if (const int error = ch->write_line(lines, false); error != 0) fail_system(Op::write, unit, error);
}

std::span<char> Io::line_room(int unit, std::size_t size) {
  if (unit == console_unit) {
    // Bytes of an earlier use may still stand in the room, so the caller must fill each byte that
    // it later hands over.
    console_room_.resize(size);
    return console_room_;
  }
  FileChannel* ch = channel(unit);
  if (ch == nullptr) fail_system(Op::write, unit, EBADF);
  char* room = nullptr;
  if (const int error = ch->output_room(size, room); error != 0) fail_system(Op::write, unit, error);
  return {room, size};
}

// `size` may be less than the room asked for: with a room of 100 and a size of 60, the console
// gets the lines in the first 60 bytes. Those must again end in '\n'.
void Io::add_lines(int unit, std::size_t size) {
  if (unit == console_unit) {
    write_lines(unit, std::string_view(console_room_).substr(0, size));
    return;
  }
  FileChannel* ch = channel(unit);
  if (ch == nullptr) fail_system(Op::write, unit, EBADF);
  if (const int error = ch->add_output(size); error != 0) fail_system(Op::write, unit, error);
}

void Io::write_internal(std::span<char> text, const Layout& layout, std::span<const Value> values) {
  InternalSink sink(text);
  const WriteFault fault = write_layout(layout, values, line_, sink);
  // No system call is behind this refusal, so there is no error number and the report takes a
  // fixed message.
  if (fault == WriteFault::line_refused) fail(Op::write, internal_unit, record_too_long);
  check_layout_fault(fault, internal_unit);
}

// line_refused returns quietly because both callers have already ended the run for it. fail() does
// not return, so no case runs on into the next.
void Io::check_layout_fault(WriteFault fault, int unit) {
  switch (fault) {
    case WriteFault::none:
    case WriteFault::line_refused:
      return;
    case WriteFault::type_mismatch:
      fail(Op::write, unit, "Value of a kind that its field cannot show");
    case WriteFault::no_field_for_values:
      fail(Op::write, unit, "Layout has no field for the values");
  }
}

Outcome Io::apply(RawOutcome raw, Op op, int unit, Branches branches) {
  // No branch is for a line longer than the channel's bound: the program
  // that set the bound ends its reading there, and reports it itself.
  if (raw.line_too_long) throw RunEnd{exit_after_failure, true};
  // `done` passes through; `end` and `error` are handed back only when the matching branch is set.
  // Otherwise fail() throws, which is why the cases need no break.
  switch (raw.outcome) {
    case Outcome::done:
      return Outcome::done;
    case Outcome::end:
      if (branches.end) return Outcome::end;
      fail(op, unit, past_end);
    case Outcome::error:
      // A read that the operating system refused ends the run whatever the
      // caller's branches: an error branch is for data that cannot be
      // converted, and a caller that passes over such lines and reads on
      // would meet the same refusal again, for ever.
      if (raw.os_errno != 0) fail_system(op, unit, raw.os_errno);
      if (branches.error) return Outcome::error;
      fail(op, unit, illegal_character);
  }
  return raw.outcome;
}

Outcome Io::read(int unit, const Layout& layout, std::span<const Target> targets, Branches branches) {
  LineInput& in = input(Op::read, unit);
  return apply(read_layout(layout, targets, in), Op::read, unit, branches);
}

Outcome Io::read(int unit, const Layout& layout, const TargetList& targets, Branches branches) {
  LineInput& in = input(Op::read, unit);
  return apply(read_layout(layout, targets, in), Op::read, unit, branches);
}

// `line` is filled only when a line was read; on any other outcome it keeps its former value.
Outcome Io::read_line(int unit, LineShape& line, Branches branches) {
  LineInput& in = input(Op::read, unit);
  std::string_view text;
  switch (in.next_line(text)) {
    case LineStatus::ok:
      line = {in.line_number(), in.line_columns(), in.line_ended(), text};
      return Outcome::done;
    case LineStatus::end:
      return apply({Outcome::end, 0}, Op::read, unit, branches);
    case LineStatus::too_long:
      // The third member marks the line as too long, so apply() ends the run without a report,
      // whatever the branches.
      return apply({Outcome::error, 0, true}, Op::read, unit, branches);
    case LineStatus::fail:
      break;
  }
  // A nonzero error number makes apply() end the run even when the caller has an error branch.
  return apply({Outcome::error, in.last_errno()}, Op::read, unit, branches);
}

namespace {

// An internal line: its whole text is the one line there is.
class InternalInput final : public LineInput {
 public:
  explicit InternalInput(std::string_view text) : text_(text) {}
  // The first call gives the text, even an empty one, as a line with its line end; each later call
  // gives the end. Only the first is counted, so the line number stays at that one line.
  LineStatus next_line(std::string_view& line) override {
    line = taken_ ? std::string_view() : text_;
    const bool first = !taken_;
    taken_ = true;
    if (first) count_line(line, true);
    return first ? LineStatus::ok : LineStatus::end;
  }
  // Zero makes apply() treat an error in an internal read as bad data, which an error branch can
  // take.
  int last_errno() const override { return 0; }

 private:
  std::string_view text_;
  bool taken_ = false;
};

}  // namespace

Outcome Io::read_internal(std::string_view text, const Layout& layout, std::span<const Target> targets,
                          Branches branches) {
  InternalInput in(text);
  return apply(read_layout(layout, targets, in), Op::read, internal_unit, branches);
}

Outcome Io::read_list(int unit, std::span<const ListTarget> targets, Branches branches) {
  LineInput& in = input(Op::read, unit);
  // The reader is a member and not a local, so that last_list() can still tell where this list
  // stood after the call.
  return apply(free_form_.read(in, targets), Op::read, unit, branches);
}

// Only looks: unlike input(), it neither prepares the channel for reading nor ends the run for a
// free one. The cast gives both arms of the conditional a common type.
Io::LineShape Io::last_line(int unit) {
  const LineInput* in = unit == console_unit ? static_cast<const LineInput*>(&console_) : channel(unit);
  if (in == nullptr) return {};
  return {in->line_number(), in->line_columns(), in->line_ended(), in->line_text()};
}

bool Io::open(int unit, std::string_view name, OpenStatus status, Branches branches) {
  const int err = open_name(unit, name, status);
  if (err == 0) return true;
  if (branches.error) return false;
  fail_system(Op::open, unit, err);
}

int Io::open_name(int unit, std::string_view name, OpenStatus status) {
  return open_path(unit, std::string(file_name_of(name)), status);
}

// The slot is made before the open is tried and keeps the path if it fails, so that a failure
// report can name the file.
int Io::open_path(int unit, const std::string& path, OpenStatus status) {
  Slot* s = slot(unit);
  if (s == nullptr) {
    channels_.push_back({unit, std::make_unique<FileChannel>(), {}});
    // Taken after push_back(), which may move the slots. The channels themselves stay where they
    // are, each behind its own pointer.
    s = &channels_.back();
  }
  // Must precede the new name: close() files the old version under the old name and then clears
  // it. A failure in this close ends the run, even for callers that wanted an error number.
  if (s->channel->is_open()) close(unit);
  s->file_name = path;
  s->channel->set_line_bound(settings_.line_bound);
  // The mask removes bits from the mode: 0664 with a mask of 022 gives 0644.
  const int err =
      s->channel->open(s->file_name, status, new_file_mode & ~settings_.create_mask, settings_.tab_width);
  // Only a successful open is recorded, since the identity is that of the open file. The record
  // outlives close(), so opened_as() still finds files closed earlier in the run.
  if (err == 0) opened_.push_back({s->channel->identity(), path, status == OpenStatus::unknown || status == OpenStatus::replace});
  return err;
}

void Io::close(int unit) {
  Slot* s = slot(unit);
  if (s == nullptr || !s->channel->is_open()) return;  // closing a free channel does nothing
  // On failure the name is left in the slot for the report to print. An error kept from an earlier
  // write is reported as WRITE, not CLOSE.
  if (int err = s->channel->close(); err != 0)
    fail_system(s->channel->failed_in_write() ? Op::write : Op::close, unit, err);
  if (NewVersion version = s->channel->take_version(); version.active())
    completed_.push_back({unit, s->file_name, std::move(version)});
  s->file_name.clear();
}

// The pointers follow the order of completed_, so `failed` also picks out the entry to report.
// They stay valid because nothing is added to completed_ meanwhile. The list is cleared at the end
// so that a later stop() does not place the same versions twice.
void Io::put_outputs_in_place(const PlacementWait& wait) {
  std::vector<NewVersion*> versions;
  for (Completed& c : completed_) versions.push_back(&c.version);
  std::size_t failed = 0;
  if (int err = put_in_place_together(versions, failed, wait); err != 0) fail_placing(completed_[failed], err);
  completed_.clear();
}

void Io::fail_placing(const Completed& c, int err) {
  // The report names the file, as for a failure while it was open.
  if (Slot* s = slot(c.unit); s != nullptr && !s->channel->is_open()) s->file_name = c.name;
  fail_system(Op::close, c.unit, err);
}

// Files are compared by device and inode. An identity of 0 and 0 is taken as unknown, or two
// unknown files would count as the same one. The earliest record wins, and the pointer holds only
// until the next file is recorded.
const Io::OpenedFile* Io::opened_as(const std::string& path) const {
  FileFacts facts;
  if (file_facts(path, facts) != 0 || (facts.identity.device == 0 && facts.identity.inode == 0)) return nullptr;
  for (const OpenedFile& f : opened_)
    if (f.identity == facts.identity) return &f;
  return nullptr;
}

bool Io::replaced_without_acl(int unit) {
  FileChannel* ch = channel(unit);
  return ch != nullptr && ch->replaced_without_acl();
}

void Io::count_as_input(const std::string& path) {
  FileFacts facts;
  if (file_facts(path, facts) == 0 && facts.kind != FileKind::missing) opened_.push_back({facts.identity, path, false});
}

void Io::rewind(int unit) {
  FileChannel* ch = channel(unit);
  if (ch == nullptr) fail_system(Op::rewind, unit, EBADF);
  if (int err = ch->rewind(); err != 0) fail_system(Op::rewind, unit, err);
}

void Io::backspace(int unit) {
  FileChannel* ch = channel(unit);
  if (ch == nullptr) fail_system(Op::backspace, unit, EBADF);
  if (int err = ch->backspace(); err != 0) fail_system(Op::backspace, unit, err);
}

// What the user types is ignored. Anything but a line read, a failed read included, is treated as
// the end of the input: handed back with an end branch, else reported.
Outcome Io::pause(std::string_view message, Branches branches) {
  std::string line = " ";
  line.append(message);
  if (!console_.write_line(line, true)) fail_system(Op::write, console_unit, console_.write_errno());
  std::string_view answer;
  switch (console_.next_line(answer)) {
    case LineStatus::ok:
      return Outcome::done;
    case LineStatus::end:
    case LineStatus::fail:
    case LineStatus::too_long:
      break;
  }
  return apply({Outcome::end, 0}, Op::read, console_unit, branches);
}

void Io::stop(std::string_view message, int status) {
  // Held output is written first; a failure there is no success. The files
  // of a run that ends well take their places; those of a run that ends for
  // bad input stay as they were.
  for (Slot& s : channels_) close(s.number);
  // The channels are closed by now, so their versions are all in completed_. A failure in placing
  // them ends the run with the report, before the message below is shown.
  if (status == exit_after_stop) put_outputs_in_place();
  completed_.clear();
  if (message.find_first_not_of(' ') != std::string_view::npos) console_.write_error(message);
  throw RunEnd{status};
}

void Io::fail(Op op, int unit, std::string_view message) {
  report("Run-time error:", message, op, unit);
}

void Io::fail_system(Op op, int unit, int err) {
  report("System Error:", system_error_text(err), op, unit);
}

// Calls the channels' own close() and ignores its result. Io::close() would report a failure, and
// the report would come back here.
void Io::close_all_for_report() {
  // The report below is what the user sees; new versions are dropped, so
  // that every file being replaced stays as it was.
  for (Slot& s : channels_) {
    if (s.channel->is_open()) (void)s.channel->close();
    (void)s.channel->take_version();
  }
  completed_.clear();
}

void Io::fail_out_of_memory() {
  report_lines("Run-time error:", "Not enough memory for the data");
  end_report();
}

// A failed open of unit 7 gives "? OPEN(UNIT=7,...". The file name is still in the slot, because
// close_all_for_report() closes the channels without clearing names.
void Io::report(std::string_view heading, std::string_view message, Op op, int unit) {
  report_lines(heading, message);
  console_.write_error("? " + std::string(op_name(op)) + "(UNIT=" + unit_name(unit) + ",...");
  // A file channel names its file, so that a failed open of one of several
  // files says which.
  if (const Slot* s = slot(unit); s != nullptr && !s->file_name.empty()) {
    console_.write_error("? FILE=" + s->file_name);
  }
  end_report();
}

void Io::report_lines(std::string_view heading, std::string_view message) {
  close_all_for_report();
  // Ends a dialogue line that is still open, so that the report does not run on behind it.
  console_.end_open_line();
  console_.write_error("? " + std::string(heading));
  console_.write_error("? " + std::string(message));
}

// The answer to the prompt is ignored, the end of the input included, so the run ends with the
// failure status either way.
void Io::end_report() {
  if (settings_.report_waits) {
    (void)console_.write_line("Press RETURN to quit the program.", true);
    std::string_view ignored;
    (void)console_.next_line(ignored);
  }
  throw RunEnd{exit_after_failure};
}

}  // namespace textio
