/*
 * Compiles a layout text such as "(I5,2X,A3)" into a Layout that can be walked without reading the
 * text again. LayoutParser::run() parses the text into items, with groups as linked pairs, then
 * checks the size of the expanded pass, spells the repeats out into steps and gives each step its
 * column. The order matters: expand() relies on the bounds that check_limits() has proved. Parse
 * functions return false on a fault, and the first fault is the one kept. compile() hands it back,
 * while fixed() aborts.
 */
#include "textio/layout.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "textio/digits.hpp"

namespace textio {

namespace {

// Gives cap + 1 for any product above `cap`, without computing one that could overflow. With a cap
// of 100, 30 times 3 gives 90; for 30 times 4, 100 / 30 is 3, less than 4, so the result is 101.
// The test for zero guards the division.
constexpr std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b, std::uint64_t cap) {
  if (a != 0 && b > cap / a) return cap + 1;
  return std::min(a * b, cap + 1);
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// One pass over the text, one item at a time, with a switch on the letter.
class LayoutParser {
 public:
  LayoutParser(std::string_view text, Layout& out) : text_(text), out_(out) {}

  // Fills the layout as it goes, so after a false return it is only partly built and must be
  // thrown away.
  bool run(LayoutError* error) {
    std::size_t end = text_.size();
    skip_blanks();
    if (pos_ < end && text_[pos_] == '(') {
      // The outer parentheses are dropped only when they enclose the whole text: "(I5)" becomes
      // the list I5, while "(I5),(A)" stays a list of two groups. Groups inside dropped
      // parentheses thus count as top level.
      const std::size_t close = matching_close(pos_);
      if (close != std::string_view::npos && only_blanks_after(close)) {
        ++pos_;
        end = close;
      }
    }
    // peek() and at_end() stop at end_, so it must be set before parsing starts.
    end_ = end;
    if (!parse_list(0) || !check_limits()) {
      if (error != nullptr) *error = LayoutError{fault_at_, fault_};
      return false;
    }
    expand(0, out_.items_.size(), true);
    place_steps();
    const auto& items = out_.items_;
    out_.has_field_ = std::any_of(items.begin(), items.end(),
                                  [](const LayoutItem& i) { return i.is_field(); });
    // Looks only from the reversion point on: "I5,(X)" has a field, but none in its last group, so
    // the two flags differ.
    out_.reversion_has_field_ =
        std::any_of(items.begin() + static_cast<std::ptrdiff_t>(out_.reversion_start_), items.end(),
                    [](const LayoutItem& i) { return i.is_field(); });
    return true;
  }

 private:
  std::string_view text_;
  Layout& out_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::string fault_;
  std::size_t fault_at_ = 0;

  // Keeps the first message and its position, since that is where parsing went wrong. Returns
  // false so that callers can fail and return in one statement.
  bool fail(std::string message) {
    if (fault_.empty()) {
      fault_ = std::move(message);
      fault_at_ = std::min(pos_, text_.size());
    }
    return false;
  }

  // Bounded by the text and not by end_, because run() calls it before end_ is set. Later it
  // cannot pass end_, where either the outer ')' stands or the text is over.
  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  // The next character that is not a blank, or '\0' at the end of the list
  // (a NUL byte inside the text is told apart by at_end()).
  char peek() {
    skip_blanks();
    return pos_ < end_ ? text_[pos_] : '\0';
  }
  bool at_end() {
    skip_blanks();
    return pos_ >= end_;
  }
  // Whether a group, with or without its repeat count, starts here.
  bool group_ahead() {
    // Looks ahead without moving pos_. It lets a group follow an item without a comma, as in
    // "X2(I5)", where the 2 is the group's count.
    std::size_t i = pos_;
    while (i < end_ && (is_digit(text_[i]) || text_[i] == ' ' || text_[i] == '\t')) ++i;
    return i < end_ && text_[i] == '(';
  }

  // Index of the parenthesis that closes the one at `open`, quotes respected.
  std::size_t matching_close(std::size_t open) const {
    int depth = 0;
    char quote = 0;
    for (std::size_t i = open; i < text_.size(); ++i) {
      const char c = text_[i];
      if (quote != 0) {
        // A doubled quote closes the text here and opens it again at the next character, so it
        // needs no case of its own.
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        return i;
      }
    }
    return std::string_view::npos;
  }
  bool only_blanks_after(std::size_t i) const {
    for (++i; i < text_.size(); ++i)
      if (text_[i] != ' ' && text_[i] != '\t') return false;
    return true;
  }

  // Reads an unsigned number; blanks between its digits are ignored.
  bool number(std::uint32_t& value) {
    std::uint64_t n = 0;
    if (!is_digit(peek())) return fail("number expected");
    while (is_digit(peek())) {
      n = n * 10 + static_cast<std::uint64_t>(text_[pos_] - '0');
      // Checked after each digit, so that n never grows far enough to overflow however many digits
      // follow.
      if (n > layout_number_limit) return fail("number larger than 99999");
      ++pos_;
    }
    value = static_cast<std::uint32_t>(n);
    return true;
  }
  bool positive(std::uint32_t& value, const char* what) {
    if (!number(value)) return false;
    if (value == 0) return fail(std::string(what) + " must not be zero");
    return true;
  }

  void add(LayoutItem item) { out_.items_.push_back(item); }

  // A list of items up to the end of the text or a closing parenthesis,
  // which is left for the caller.
  bool parse_list(int depth) {
    // What the last thing read was: nothing yet, an item, a comma, or "/",
    // "$" or a group, which separate items by themselves and may also stand
    // by a comma.
    enum { start, item, comma, mark } last = start;
    // Accepts "I5,A3", "I5/A3" and an empty list; refuses "I5,,A3", ",I5" and "I5,". A closing
    // parenthesis inside a group is left for parse_item(), which steps over it.
    for (;;) {
      const char c = peek();
      const bool end = at_end();
      if (end || c == ')') {
        if (last == comma) return fail("item expected after comma");
        if (c == ')' && depth == 0) return fail("unbalanced )");
        if (end && depth > 0) return fail("missing )");
        return true;
      }
      if (c == ',') {
        if (last == start || last == comma) return fail("item expected before comma");
        ++pos_;
        last = comma;
        continue;
      }
      if (last == item && c != '/' && c != '$' && !group_ahead())
        return fail("comma expected between items");
      // Index of the first item that parse_item() adds. For a group this is its opening, whereas
      // the last item would be its closing. An index is used because the list may move as it
      // grows.
      const std::size_t before = out_.items_.size();
      if (!parse_item(depth)) return false;
      const ItemKind kind = out_.items_[before].kind;
      const bool separates = kind == ItemKind::slash || kind == ItemKind::keep_open ||
                             kind == ItemKind::group_open;
      last = separates ? mark : item;
    }
  }

  bool parse_item(int depth) {
    const std::size_t start = pos_;
    std::uint32_t repeat = 1;
    bool has_repeat = false;
    if (is_digit(peek())) {
      if (!number(repeat)) return false;
      has_repeat = true;
    }
    const char c = upper(peek());
    if (at_end()) return fail("item expected after number");
    // X is let through so that its own case can refuse 0X with a message about the skip.
    if (has_repeat && repeat == 0 && c != 'X') return fail("repeat count must not be zero");
    ++pos_;
    LayoutItem item{};
    item.repeat = repeat;
    switch (c) {
      case 'I':
        item.kind = ItemKind::int_field;
        if (!positive(item.width, "field width")) return false;
        break;
      case 'F':
        item.kind = ItemKind::fixed_field;
        if (!positive(item.width, "field width")) return false;
        if (peek() != '.') return fail("decimal point and decimals expected in F field");
        ++pos_;
        if (!number(item.decimals)) return false;
        break;
      case 'A':
        item.kind = ItemKind::text_field;
        // A without a number keeps a width of zero, which stands for a width decided by the value.
        // An explicit A0 is refused.
        if (is_digit(peek()) && !positive(item.width, "field width")) return false;
        break;
      case 'X':
        if (has_repeat && repeat == 0) return fail("skip must not be zero");
        item.kind = ItemKind::skip;
        // The number before X is a distance and not a count: 3X becomes one skip of width 3.
        item.width = repeat;
        item.repeat = 1;
        break;
      case 'T': {
        if (has_repeat) return fail("a move takes no repeat count");
        const char which = upper(peek());
        if (which == 'L' || which == 'R') {
          ++pos_;
          // TR is stored as a skip, so TR5 and 5X give the same item.
          item.kind = which == 'L' ? ItemKind::tab_left : ItemKind::skip;
          if (!positive(item.width, "move")) return false;
        } else {
          item.kind = ItemKind::tab_to;
          if (!positive(item.width, "column")) return false;
        }
        break;
      }
      case '\'':
      case '"':
        if (has_repeat) return fail("a literal text takes no repeat count");
        // literal() adds its item itself, so this returns past the add() below the switch.
        return literal(c);
      case '/':
        item.kind = ItemKind::slash;
        break;
      case '$':
        if (has_repeat) return fail("the keep-open mark takes no repeat count");
        item.kind = ItemKind::keep_open;
        break;
      case '(': {
        if (depth + 1 > layout_nesting_limit) return fail("groups nested too deeply");
        // The opening is remembered by index, since parsing the contents adds items and may move
        // the list.
        const std::size_t open = out_.items_.size();
        item.kind = ItemKind::group_open;
        add(item);
        if (!parse_list(depth + 1)) return false;
        if (peek() != ')') return fail("missing )");
        ++pos_;
        LayoutItem close{};
        close.kind = ItemKind::group_close;
        close.match = static_cast<std::uint32_t>(open);
        // Must come before add(close): the present size is the index that the closing item is
        // about to take.
        out_.items_[open].match = static_cast<std::uint32_t>(out_.items_.size());
        add(close);
        // Each later top-level group overwrites this, so the last one stays: in "I5,(A),2(F6.2)"
        // it is the group with the F field. Nested groups do not count.
        if (depth == 0) out_.reversion_start_ = open;
        return true;
      }
      default:
        pos_ = start;
        skip_blanks();
        return fail(std::string("unknown item '") + text_[pos_] + "'");
    }
    add(item);
    return true;
  }

  // Starts just after the opening quote and takes blanks as they stand. A doubled quote stands for
  // one: 'it''s' stores the four characters it's.
  bool literal(char quote) {
    LayoutItem item{};
    item.kind = ItemKind::literal;
    // The texts share one buffer, and the item holds an offset and a size, which stay good when
    // the buffer grows or the layout is moved.
    item.text_begin = static_cast<std::uint32_t>(out_.literals_.size());
    for (;;) {
      if (pos_ >= end_) return fail("literal text without its closing quote");
      const char c = text_[pos_++];
      if (c == quote) {
        if (pos_ < end_ && text_[pos_] == quote) {
          out_.literals_.push_back(quote);
          ++pos_;
          continue;
        }
        break;
      }
      out_.literals_.push_back(c);
    }
    item.text_size = static_cast<std::uint32_t>(out_.literals_.size() - item.text_begin);
    if (item.text_size > layout_number_limit) return fail("literal text too long");
    add(item);
    return true;
  }

  // Spells out the items [from, to) into steps; check_limits has bounded
  // their number.
  void expand(std::size_t from, std::size_t to, bool top_level) {
    // "2(I5,X)" becomes the steps I5, X, I5, X, and 3I5 becomes three steps with a repeat of 1.
    // Only steps_ grows here, so the reference into items_ stays valid.
    for (std::size_t i = from; i < to; ++i) {
      const LayoutItem& item = out_.items_[i];
      if (item.kind == ItemKind::group_open) {
        // Notes the step at which the last top-level group begins, before its first repeat: for
        // "I5,2(A)" this is step 1.
        if (top_level && i == out_.reversion_start_) out_.reversion_step_ = out_.steps_.size();
        for (std::uint32_t r = 0; r < item.repeat; ++r) expand(i + 1, item.match, false);
        // Jumps to the closing item, and the loop's own step then moves past it, so the contents
        // are not spelled out once more.
        i = item.match;
        continue;
      }
      LayoutItem step = item;
      step.repeat = 1;
      const bool repeated = item.is_field() || item.kind == ItemKind::slash;
      for (std::uint32_t r = 0; r < (repeated ? item.repeat : 1); ++r) out_.steps_.push_back(step);
    }
  }

  // Gives every step of the first pass its starting column, and finds out
  // whether the pass is a one-line layout.
  void place_steps() {
    // `column` is where the next step begins, counted from 0, and `width` is how far data has
    // reached. For "I5,2X,A3", I5 takes both to 5, the skip moves only the column to 7, and A3
    // takes both to 10. A skip at the end therefore adds nothing to the width.
    std::size_t column = 0;
    std::size_t width = 0;
    bool placed = true;
    for (LayoutItem& step : out_.steps_) {
      step.column = static_cast<std::uint32_t>(column);
      switch (step.kind) {
        case ItemKind::int_field:
        case ItemKind::fixed_field:
        case ItemKind::text_field:
          ++out_.field_count_;
          if (step.width == 0) placed = false;  // the value decides the width
          // A move back is no trouble by itself, only data after it: with TL2 after I5 the column
          // is 3, below the width of 5, and a field there would overwrite.
          if (column < width) placed = false;   // over data written before
          column += step.width;
          width = std::max(width, column);
          break;
        case ItemKind::literal:
          if (column < width) placed = false;
          column += step.text_size;
          width = std::max(width, column);
          break;
        case ItemKind::skip:
        case ItemKind::tab_to:
        case ItemKind::tab_left:
          column = column_after(step, column);
          break;
        case ItemKind::slash:
          placed = false;
          break;
        case ItemKind::keep_open:
        case ItemKind::group_open:
        case ItemKind::group_close:
          break;
      }
      // How far data reaches up to and including this step; a move leaves it as it was.
      step.data_end = static_cast<std::uint32_t>(width);
    }
    out_.one_line_ = placed;
    out_.line_width_ = width;
  }

  // One pass with every repeat expanded must stay within bounds, so that no
  // layout can make a walk take unbounded time or build an unbounded line.
  bool check_limits() {
    struct Level {
      std::uint64_t items = 0;
      std::uint64_t columns = 0;
    };
    // One level for each group still open, with the whole list at the bottom. For "2(3I5)" the
    // inner level counts 3 items and 15 columns, and the closing adds 2 * 3 + 2 = 8 items and 30
    // columns to the outer one.
    std::vector<Level> stack(1);
    constexpr auto item_cap = layout_pass_item_limit;
    constexpr auto column_cap = layout_pass_column_limit;
    for (const LayoutItem& item : out_.items_) {
      Level& top = stack.back();
      switch (item.kind) {
        case ItemKind::group_open:
          stack.emplace_back();
          continue;
        case ItemKind::group_close: {
          // Copied, because pop_back() destroys the level. `top` is not used in this case, since
          // it refers to that same level.
          const Level inner = stack.back();
          stack.pop_back();
          const std::uint32_t r = out_.items_[item.match].repeat;
          Level& outer = stack.back();
          // The 2 counts the group itself. Without it, nested empty groups with large repeats
          // would add up to nothing, although expand() still runs through each repeat.
          outer.items += saturating_mul(inner.items, r, item_cap) + 2;
          outer.columns += saturating_mul(inner.columns, r, column_cap);
          break;
        }
        case ItemKind::int_field:
        case ItemKind::fixed_field:
        case ItemKind::text_field:
          top.items += item.repeat;
          // Widened before multiplying: 99999 * 99999 is 9999800001, too large for 32 bits.
          top.columns += std::uint64_t{item.repeat} * item.width;
          break;
        case ItemKind::literal:
          top.items += 1;
          top.columns += item.text_size;
          break;
        case ItemKind::skip:
        case ItemKind::tab_to:
        case ItemKind::tab_left:
          top.items += 1;
          // A move counts by its number even when it goes left, so the sum is a bound on the
          // columns and not the exact width.
          top.columns += item.width;
          break;
        case ItemKind::slash:
          top.items += item.repeat;
          break;
        case ItemKind::keep_open:
          top.items += 1;
          break;
      }
      // Fetched again, because a closing group has removed the level that `top` referred to.
      // Checking after each item keeps the sums small, and a saturated product of cap + 1 fails
      // here.
      Level& now = stack.back();
      if (now.items > item_cap) return fail("layout expands to too many items");
      if (now.columns > column_cap) return fail("layout spans too many columns");
    }
    return true;
  }
};

// `error` may be null when the caller needs only the yes or no. On a fault the partly built layout
// is dropped.
std::optional<Layout> Layout::compile(std::string_view text, LayoutError* error) {
  Layout layout;
  LayoutParser parser(text, layout);
  if (!parser.run(error)) return std::nullopt;
  return layout;
}

// For layout texts written into the program itself: a fault there is a programming error, so it
// prints the position and message and aborts instead of handing back a failure.
Layout Layout::fixed(std::string_view text) {
  LayoutError error;
  std::optional<Layout> layout = compile(text, &error);
  if (!layout) {
    // The precision bounds the output, since a string_view need not end in a NUL.
    std::fprintf(stderr, "internal layout fault at %zu: %s in %.*s\n", error.position,
                 error.message.c_str(), static_cast<int>(text.size()), text.data());
    std::abort();
  }
  // Moves the layout out of the optional; returning *layout alone would copy it.
  return std::move(*layout);
}

}  // namespace textio
