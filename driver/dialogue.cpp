#include "driver/dialogue.hpp"

#include <string>

#include "driver/console_lines.hpp"
#include "driver/error_line.hpp"
#include "driver/region_id.hpp"
#include "textio/blank.hpp"

namespace driver {

using textio::Io;
using textio::Layout;

void ask(Io& io, std::string_view question, std::span<char> answer) {
  static const Layout layout = Layout::fixed("(/,1X,A,T50,'==> ',$)");
  static const Layout answer_layout = Layout::fixed("(A)");
  io.write(textio::console_unit, layout, {question});
  (void)io.read(textio::console_unit, answer_layout, {textio::target(answer)}, textio::no_branch);
}

namespace {

// A name as the error stream shows it: in quotes, cut after its first
// characters when it is longer.
std::string quoted_name(std::string_view name) {
  constexpr std::size_t shown = 200;
  std::string text = "'";
  text.append(name.substr(0, shown));
  if (name.size() > shown) text += "...";
  text += '\'';
  if (name.size() > shown) text += " (" + std::to_string(name.size()) + " characters)";
  return text;
}

// What the field of a file name answer cannot show, told on the error stream:
// an answer longer than the field is cut, and one beginning with "/" ends the
// run, an absolute path too. `whole` is the line typed.
void tell_about_name(Io& io, std::string_view whole, std::span<const char> field) {
  const std::string_view typed = textio::file_name_of(whole);
  if (field[0] == '/') {
    if (typed.size() > 1) {
      io.note("fauxcrn: warning: an answer beginning with / ends the run, so " + quoted_name(typed) +
              " is not opened; batch mode takes absolute paths (fauxcrn --help)");
    }
    return;
  }
  if (whole.size() > field.size() && whole.find_first_not_of(' ', field.size()) != std::string_view::npos) {
    io.note("fauxcrn: warning: the file name typed is longer than " + std::to_string(field.size()) +
            " characters and is cut to " + quoted_name(textio::file_name_of({field.data(), field.size()})) +
            "; the whole name typed is " + quoted_name(typed));
  }
}

}  // namespace

void DialogueAnswers::open_input(Io& io, int unit, const InputFile& file, std::span<char> name) {
  static const Layout echo = Layout::fixed("(1X,A,A)");
  const std::string_view typed(name.data(), name.size());
  for (;;) {
    textio::BLANK(name, static_cast<int>(name.size()));
    ask(io, file.question, name);
    tell_about_name(io, io.last_line(textio::console_unit).text, name);
    if (name[0] == '/') io.stop();
    if (const std::string path(textio::file_name_of(typed)); io.console_writes_into(path)) {
      if (held_ != nullptr) held_->drop();
      io.stop(error_line(standard_output_is_input, path), exit_bad_input);
    }
    if (io.open(unit, typed, textio::OpenStatus::input, textio::on_error)) break;
    say(io, file.not_found, true);
  }
  if (held_ != nullptr && file.kind == InputFile::Kind::reconstruction) (void)held_->release();
  io.write(textio::console_unit, echo, {file.opened, typed});
}

std::string DialogueAnswers::input_name(const InputFile&, std::span<const char> name) const {
  return std::string(textio::file_name_of({name.data(), name.size()}));
}

void DialogueAnswers::order(Io& io, std::span<char> order) {
  for (;;) {
    ask(io, "Read as LAT LON (1) or LON LAT (2)", order);
    if (order[0] == '1' || order[0] == '2') return;
    say(io, "==> Enter 1 or 2, Bonehead!");
  }
}

void DialogueAnswers::region(Io& io, std::span<char> region) {
  for (;;) {
    ask(io, "For header, enter your 2-character region id", region);
    const std::string_view id(region.data(), region.size());
    if (region_id_allowed(id)) {
      // The dialogue takes the id as it always has, and says what it does.
      if (region_id_hides_files(id)) io.note("fauxcrn: warning: " + region_id_hidden_files());
      return;
    }
    say(io, region_id_refused());
  }
}

std::string DialogueAnswers::output_path(std::string_view name) const {
  return std::string(textio::file_name_of(name));
}

void DialogueAnswers::stop_on_bad_input(Io& io, const InputFile&, const Layout& layout,
                                        std::span<const textio::Value> line, std::string_view) {
  io.write(textio::console_unit, layout, line);
  // A conversion that failed must not look like success to a script.
  io.stop({}, exit_bad_input);
}

}  // namespace driver
