/*
 * Takes one headed block off a channel in two stages: a loop reads line by line until one parses
 * as the header, then a single read takes all the values. The layout text found in the header is
 * compiled at run time and steers that second read. Both stages ask for errors and ends of file as
 * outcomes, which become the -999 count or a console message.
 */
#include "series/datar.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "series/trrw.hpp"
#include "textio/blank.hpp"

namespace series {

namespace {

using textio::Layout;
using textio::Outcome;

constexpr std::size_t line_length = 80;

bool begins_with_n_blank_blank(const std::array<char, line_length>& line) {
  return line[0] == 'N' && line[1] == ' ' && line[2] == ' ';
}

// The values of a block: the first ones into the caller's array, any beyond
// it into a scratch variable, so that the block is read to its end.
class BlockValues final : public textio::TargetList {
 public:
  BlockValues(std::span<float> stored, std::size_t count) : stored_(stored), count_(count) {}
  std::size_t size() const override { return count_; }
  textio::Target at(std::size_t i) const override {
    // With 100 elements stored and a count of 120, items 0 to 99 go to the caller and items 100 to
    // 119 share the one scratch float.
    return textio::target(i < stored_.size() ? stored_[i] : passed_over_);
  }

 private:
  std::span<float> stored_;
  std::size_t count_;
  mutable float passed_over_ = 0.0f;
};

void say(textio::Io& io, std::string_view message) {
  static const Layout plain = Layout::fixed("(A)");
  io.write(textio::console_unit, plain, {message});
}

}  // namespace

void DATAR(textio::Io& io, std::span<char> TEXT, std::int32_t& NCOUNT, std::span<float> XVAL,
           std::int32_t& IFIRST, std::int32_t IUNIT) {
  static const Layout whole_line = Layout::fixed("(A)");
  static const Layout header_line = Layout::fixed("(2X,I8,2X,I8,2X,A8)");
  const std::size_t text_length = std::min(TEXT.size(), line_length);

  std::array<char, line_length> line;
  std::array<char, 8> layout_text;
  for (;;) {
    textio::BLANK(line, static_cast<int>(line.size()));
    if (io.read(IUNIT, whole_line, {textio::target(line)}, textio::on_error | textio::on_end) !=
        Outcome::done) {
      NCOUNT = end_of_file_count;
      return;
    }
    // The copy comes before the header test, so the header line itself becomes the title unless it
    // begins with "N  ".
    if (!begins_with_n_blank_blank(line)) std::copy_n(line.begin(), text_length, TEXT.begin());
    const std::string_view text(line.data(), line.size());
    // NCOUNT and IFIRST are the read's own targets, so a line that reads well but lacks the
    // parentheses still changes them.
    if (io.read_internal(text, header_line,
                         {textio::target(NCOUNT), textio::target(IFIRST), textio::target(layout_text)},
                         textio::on_error | textio::on_end) != Outcome::done)
      continue;
    const std::string_view columns(layout_text.data(), layout_text.size());
    if (columns.find('(') != std::string_view::npos && columns.find(')') != std::string_view::npos)
      break;
  }

  const std::optional<Layout> layout = Layout::compile(std::string_view(layout_text.data(), layout_text.size()));
  if (!layout) {
    say(io, ">> Sbr DATAR:  Error reading data");
    return;
  }
  // This also keeps a negative count out of the cast below, where it would turn into a huge
  // unsigned size.
  if (NCOUNT < 1) return;  // no values: the block ends with its header line
  const BlockValues values(XVAL, static_cast<std::size_t>(NCOUNT));
  switch (io.read(IUNIT, *layout, values, textio::on_error | textio::on_end)) {
    case Outcome::done:
      return;
    case Outcome::error:
      say(io, ">> Sbr DATAR:  Error reading data");
      return;
    case Outcome::end:
      say(io, ">> Sbr DATAR:  Unexpected end reading data");
      return;
  }
}

}  // namespace series
