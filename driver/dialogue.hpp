#pragma once
// The dialogue: its question statement (the question, then the answer in
// its fixed columns), and the answers of a run as the user types them.

#include <span>
#include <string>
#include <string_view>

#include "driver/answers.hpp"
#include "textio/held_output.hpp"
#include "textio/io.hpp"

namespace driver {

// An empty line, then the question from column 2 with "==> " in columns 50 to
// 53, the line left open; then the next line the user types, into `answer`:
// its first characters kept, blanks after a shorter answer. The end of the
// console input here ends the run with the failure report.
void ask(textio::Io& io, std::string_view question, std::span<char> answer);

// The answers typed at the console, each question asked until its answer
// will do:
// - a file question with its "/" exit and its retry loop: asked until the
//   named file opens, or the run stops when the answer begins with "/"; the
//   name field is cleared to blanks before every question, and the opened
//   line shows the whole field;
// - the order question, until the answer begins with "1" or "2";
// - the region id question, until the id holds neither "/" nor a control
//   character.
class DialogueAnswers final : public Answers {
 public:
  // `held`, where not null, holds the console's output until the input files
  // are open: it is released then, or dropped when an input is the file that
  // it is written into.
  explicit DialogueAnswers(textio::HeldOutputBuffer* held = nullptr) : held_(held) {}
  bool is_dialogue() const override { return true; }
  void open_input(textio::Io& io, int unit, const InputFile& file, std::span<char> name) override;
  // The typed name: the field without the blanks around it, the name that
  // was opened.
  std::string input_name(const InputFile& file, std::span<const char> name) const override;
  void order(textio::Io& io, std::span<char> order) override;
  void region(textio::Io& io, std::span<char> region) override;
  // The name without its blanks, in the working directory.
  std::string output_path(std::string_view name) const override;
  [[noreturn]] void stop_on_bad_input(textio::Io& io, const InputFile& file, const textio::Layout& layout,
                                      std::span<const textio::Value> line,
                                      std::string_view message) override;

 private:
  textio::HeldOutputBuffer* held_;
};

}  // namespace driver
