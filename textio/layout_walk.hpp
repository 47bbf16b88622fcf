#pragma once
// The layout walk, in both directions: values laid out into lines, and lines
// read into variables, by one compiled layout.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "textio/layout.hpp"
#include "textio/line_builder.hpp"
#include "textio/line_input.hpp"
#include "textio/outcome.hpp"

namespace textio {

// A value to write: an integer (`Iw`), a float (`Fw.d`) or a text (`A`, `Aw`).
using Value = std::variant<std::int32_t, float, std::string_view>;

// Where written lines go.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // Takes one finished line; `line_end` is false only for the last line of a
  // write that met the keep-open mark. Returns false if the line cannot be
  // taken (an internal line too short); the write then ends.
  virtual bool put_line(std::string_view text, bool line_end) = 0;
};

enum class WriteFault {
  none,
  type_mismatch,        // a value of a kind that its field cannot show
  no_field_for_values,  // values are left, and the layout has no field to take them
  line_refused,         // the sink could not take a line
};

// Writes `values` by `layout` into `sink`; `line` is scratch, reused between
// calls so that steady-state writing allocates nothing.
WriteFault write_layout(const Layout& layout, std::span<const Value> values, LineBuilder& line,
                        LineSink& sink);

// A variable to read into.
struct Target {
  enum class Kind : std::uint8_t { i32, f32, text };
  Kind kind;
  void* address;
  std::size_t size;  // text: its length
};
inline Target target(std::int32_t& v) { return {Target::Kind::i32, &v, 1}; }
inline Target target(float& v) { return {Target::Kind::f32, &v, 1}; }
inline Target target(std::span<char> text) { return {Target::Kind::text, text.data(), text.size()}; }

// The variables of a read, handed out one by one. A list may stand for more
// variables than anyone stores: a reader that takes a block of values of
// unknown length can pass the ones beyond its array to a scratch variable.
class TargetList {
 public:
  virtual ~TargetList() = default;
  virtual std::size_t size() const = 0;
  virtual Target at(std::size_t i) const = 0;
};

class TargetSpan final : public TargetList {
 public:
  explicit TargetSpan(std::span<const Target> targets) : targets_(targets) {}
  std::size_t size() const override { return targets_.size(); }
  Target at(std::size_t i) const override { return targets_[i]; }

 private:
  std::span<const Target> targets_;
};

// Reads the next line of `in` (and more, at "/" and when the layout starts
// again) into `targets`. An integer field may fill a float variable. A field
// that cannot be converted, or a variable of a kind that its field cannot
// fill, gives the outcome error; the variables before it keep their new
// values, the others their old ones.
RawOutcome read_layout(const Layout& layout, const TargetList& targets, LineInput& in);
inline RawOutcome read_layout(const Layout& layout, std::span<const Target> targets, LineInput& in) {
  return read_layout(layout, TargetSpan(targets), in);
}

}  // namespace textio
