// The layout engine: the first line of the input is a layout text; if it
// compiles, the rest of the input is read with it, and a few values are
// written with it.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "textio/layout.hpp"
#include "textio/layout_walk.hpp"
#include "textio/string_input.hpp"

namespace {

class CountingSink final : public textio::LineSink {
 public:
  bool put_line(std::string_view text, bool) override {
    columns += text.size();
    return ++lines < 10000;
  }
  std::size_t lines = 0;
  std::size_t columns = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz_support::as_text(data, size);
  const std::size_t end_of_text = input.find('\n');
  const std::string_view text = input.substr(0, end_of_text);
  const std::string_view lines =
      end_of_text == std::string_view::npos ? std::string_view() : input.substr(end_of_text + 1);

  textio::LayoutError error;
  const std::optional<textio::Layout> layout = textio::Layout::compile(text, &error);
  if (!layout) {
    if (error.message.empty() || error.position > text.size()) std::abort();
    return 0;
  }

  // One variable or value of the matching kind per field of the first pass,
  // a few more to make the layout start again; every seventh of another kind.
  constexpr std::size_t most = 64;
  std::array<std::int32_t, most> ints{};
  std::array<float, most> floats{};
  std::array<std::array<char, 8>, most> texts{};
  std::vector<textio::ItemKind> kinds;
  for (const textio::LayoutItem& step : layout->steps())
    if (step.is_field() && kinds.size() < most) kinds.push_back(step.kind);
  const std::size_t extra = size % 9;
  for (std::size_t i = 0; !kinds.empty() && i < extra && kinds.size() < most; ++i) kinds.push_back(kinds[i]);

  std::vector<textio::Target> targets;
  std::vector<textio::Value> values;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    textio::ItemKind kind = kinds[i];
    if (i % 7 == 6) kind = kind == textio::ItemKind::int_field ? textio::ItemKind::text_field : textio::ItemKind::int_field;
    switch (kind) {
      case textio::ItemKind::int_field:
        targets.push_back(textio::target(ints[i]));
        values.emplace_back(static_cast<std::int32_t>(i * 1234567 - 40000000));
        break;
      case textio::ItemKind::fixed_field:
        targets.push_back(textio::target(floats[i]));
        values.emplace_back(static_cast<float>(i) * -3.0625f + 0.0005f);
        break;
      default:
        targets.push_back(textio::target(std::span<char>(texts[i])));
        values.emplace_back(std::string_view("Ostrel header text").substr(0, i % 19));
        break;
    }
  }

  textio::StringLineInput in(lines);
  (void)textio::read_layout(*layout, targets, in);

  CountingSink sink;
  textio::LineBuilder line;
  (void)textio::write_layout(*layout, values, line, sink);
  return 0;
}
