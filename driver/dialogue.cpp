#include "driver/dialogue.hpp"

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

void say(Io& io, std::string_view text, bool after_empty_line) {
  static const Layout plain = Layout::fixed("(1X,A)");
  static const Layout spaced = Layout::fixed("(/,1X,A)");
  io.write(textio::console_unit, after_empty_line ? spaced : plain, {text});
}

void ask_for_input_file(Io& io, int unit, std::string_view question, std::string_view not_found,
                        std::string_view opened, std::span<char> name) {
  static const Layout echo = Layout::fixed("(1X,A,A)");
  const std::string_view typed(name.data(), name.size());
  for (;;) {
    textio::BLANK(name, static_cast<int>(name.size()));
    ask(io, question, name);
    if (name[0] == '/') io.stop();
    if (io.open(unit, typed, textio::OpenStatus::old_file, textio::on_error)) break;
    say(io, not_found, true);
  }
  io.write(textio::console_unit, echo, {opened, typed});
}

}  // namespace driver
