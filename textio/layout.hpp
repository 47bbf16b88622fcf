#pragma once
// Record layouts: the notation by which every fixed-column line is written or
// read, compiled once into a flat list of items.
//
// Notation (letters in either case, blanks ignored outside quotes, items
// separated by commas; no comma is needed next to "/", "$" or a parenthesis):
//   Iw        integer field of width w          rIw   r of them
//   Fw.d      fixed-point field, d decimals     rFw.d
//   A, Aw     text field (own length, width w)  rA, rAw
//   nX        skip n columns                    Tc, TLn, TRn   moves
//   'text'    literal text ("text" too; a doubled quote stands for one)
//   /         end the line (r/ ends r lines)    $     keep the last line open
//   r(...)    group of items, repeated r times, nested
// A layout text may be wrapped in one pair of outer parentheses, as the
// layouts stored in headed blocks are: "(10F8.3)".
//
// A text that breaks these rules is refused with a message and the position
// of the fault: compiling never crashes and never takes unbounded time or
// memory, whatever the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textio {

enum class ItemKind : std::uint8_t {
  int_field,    // Iw
  fixed_field,  // Fw.d
  text_field,   // A (width 0: the value's own length) or Aw
  literal,      // quoted text
  skip,         // nX and TRn: n columns right
  tab_to,       // Tc
  tab_left,     // TLn
  slash,        // / (repeat = number of lines ended)
  keep_open,    // $
  group_open,   // r( : `match` is the index of the closing item
  group_close,  // )  : `match` is the index of the opening item
};

struct LayoutItem {
  ItemKind kind;
  std::uint32_t repeat = 1;     // fields, slashes and groups
  std::uint32_t width = 0;      // field width, or n / c of a skip or move
  std::uint32_t decimals = 0;   // Fw.d
  std::uint32_t match = 0;      // groups
  std::uint32_t text_begin = 0; // literal: its characters in Layout::literals()
  std::uint32_t text_size = 0;
  std::uint32_t column = 0;     // steps of a one-line layout: where the step starts (from 0)
  std::uint32_t data_end = 0;   // ... and the end of data once it is done

  bool is_field() const {
    return kind == ItemKind::int_field || kind == ItemKind::fixed_field ||
           kind == ItemKind::text_field;
  }
};

// Largest width, count or column a layout text may give; larger numbers are
// refused as absurd.
inline constexpr std::uint32_t layout_number_limit = 99999;
// Bounds on one pass through a layout, counted with all repeats expanded: the
// number of items walked, and the columns that its fields and moves span.
inline constexpr std::uint64_t layout_pass_item_limit = std::uint64_t{1} << 16;
inline constexpr std::uint64_t layout_pass_column_limit = std::uint64_t{1} << 24;
inline constexpr int layout_nesting_limit = 16;

// The column (from 0) that a skip or move leads to from `column`; other
// items leave it where it is. A move left stops at the first column.
inline std::size_t column_after(const LayoutItem& item, std::size_t column) {
  switch (item.kind) {
    case ItemKind::skip:
      return column + item.width;
    case ItemKind::tab_to:
      return item.width - 1;
    case ItemKind::tab_left:
      return column - (item.width < column ? item.width : column);
    default:
      return column;
  }
}

struct LayoutError {
  std::size_t position = 0;  // offset in the layout text
  std::string message;
};

class Layout {
 public:
  // Compiles a layout text; on failure returns nothing and fills `error`.
  static std::optional<Layout> compile(std::string_view text, LayoutError* error = nullptr);

  // Compiles one of the program's own layouts, which are known to be valid;
  // a fault there is a programming error and aborts.
  static Layout fixed(std::string_view text);

  const std::vector<LayoutItem>& items() const { return items_; }
  std::string_view literal(const LayoutItem& item) const {
    return std::string_view(literals_).substr(item.text_begin, item.text_size);
  }
  // Where the walk starts again when values are left at the end of the
  // layout: the opening of the last top-level group, or the first item.
  std::size_t reversion_start() const { return reversion_start_; }
  // Whether the items from the reversion start to the end hold a field; if
  // not, values left at the end of the layout can never be placed.
  bool reversion_has_field() const { return reversion_has_field_; }
  bool has_field() const { return has_field_; }

  // One pass through the layout with every repeat spelled out: each field,
  // "/", literal, skip, move and mark as its own step, no groups. The walk
  // runs over these; after the last step it starts again at
  // `reversion_step()`, the first step of the last top-level group.
  const std::vector<LayoutItem>& steps() const { return steps_; }
  std::size_t reversion_step() const { return reversion_step_; }

  // A one-line layout: its first pass writes a single line, with every step
  // at a column known in advance (no "/", no text field of the value's own
  // length) and no step written over another. Such a line is written
  // straight into place: `line_width()` blanks, then each field at its
  // `column`, for up to `field_count()` values.
  bool one_line() const { return one_line_; }
  std::size_t line_width() const { return line_width_; }
  std::size_t field_count() const { return field_count_; }

 private:
  std::vector<LayoutItem> items_;
  std::vector<LayoutItem> steps_;
  std::size_t reversion_step_ = 0;
  std::string literals_;
  std::size_t reversion_start_ = 0;
  bool reversion_has_field_ = false;
  bool has_field_ = false;
  bool one_line_ = false;
  std::size_t line_width_ = 0;
  std::size_t field_count_ = 0;

  friend class LayoutParser;
};

}  // namespace textio
