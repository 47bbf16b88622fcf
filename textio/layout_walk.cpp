/*
 * Walks a compiled layout's expanded steps with two cursors, one over the steps and one over the
 * values or variables, so that each field takes the next one in order. Writing has a direct path
 * for a one-line layout, filling a blanked line at precomputed columns, and a general path that
 * moves a column through a LineBuilder and hands lines to the sink as they end. Reading keeps its
 * own column over the current input line. When the steps run out with values left, the general
 * write and the read take a new line and resume at the reversion step. When values run out first,
 * the walk stops at the next field.
 */
#include "textio/layout_walk.hpp"


#include "textio/field_edit.hpp"
#include "textio/field_read.hpp"

namespace textio {

namespace {

// The kind is tested before line.field() is called, so a mismatch returns false with the line and
// its column untouched. Nothing is converted: an integer offered to a fixed-point field is a
// mismatch.
bool edit_value(const LayoutItem& item, const Value& value, LineBuilder& line) {
  switch (item.kind) {
    case ItemKind::int_field:
      if (const auto* v = std::get_if<std::int32_t>(&value)) {
        edit_int(std::span<char>(line.field(item.width), item.width), *v);
        return true;
      }
      return false;
    case ItemKind::fixed_field:
      if (const auto* v = std::get_if<float>(&value)) {
        edit_fixed(std::span<char>(line.field(item.width), item.width),
                   static_cast<int>(item.decimals), *v);
        return true;
      }
      return false;
    default:
      if (const auto* v = std::get_if<std::string_view>(&value)) {
        if (item.width == 0) {
          line.write(*v);
        } else {
          edit_text(std::span<char>(line.field(item.width), item.width), *v);
        }
        return true;
      }
      return false;
  }
}

// `column` moves to the field's next column before the characters are converted, so it has
// advanced even when the conversion then fails. A variable of the wrong kind is refused before the
// column moves.
bool read_value(const LayoutItem& item, const Target& target, std::string_view text,
                std::size_t& column) {
  switch (item.kind) {
    case ItemKind::int_field: {
      // With text refused here and integers returned below, what is left must be a float, which
      // the cast at the end relies on.
      if (target.kind == Target::Kind::text) return false;
      const Field f = extract_field(text, column, item.width, true);
      column = f.next_column;
      if (target.kind == Target::Kind::i32)
        return read_int_field(f.text, *static_cast<std::int32_t*>(target.address));
      // An integer field read into a float variable (a block of whole
      // numbers): the integer, converted.
      std::int32_t whole = 0;
      // Parsed into a local first, so a failed conversion leaves the float variable as it was.
      if (!read_int_field(f.text, whole)) return false;
      *static_cast<float*>(target.address) = static_cast<float>(whole);
      return true;
    }
    case ItemKind::fixed_field: {
      if (target.kind != Target::Kind::f32) return false;
      const Field f = extract_field(text, column, item.width, true);
      column = f.next_column;
      return read_fixed_field(f.text, static_cast<int>(item.decimals),
                              *static_cast<float*>(target.address));
    }
    default: {
      if (target.kind != Target::Kind::text) return false;
      // A plain A has no width of its own, so the variable's length stands in: a 12-character
      // variable asks for 12 columns.
      const std::size_t width = item.width == 0 ? target.size : item.width;
      const Field f = extract_field(text, column, width, false);
      column = f.next_column;
      read_text_field(f.text, width,
                      std::span<char>(static_cast<char*>(target.address), target.size));
      return true;
    }
  }
}

// A one-line layout given no more values than it has fields: the line is
// laid down blank and every field written at its known column.
WriteFault write_one_line(const Layout& layout, std::span<const Value> values, LineBuilder& line,
                          LineSink& sink) {
  // This pointer stays good for the whole loop because nothing below calls field() or write(),
  // either of which could move the buffer.
  char* const text = line.blank_line(layout.line_width());
  const std::vector<LayoutItem>& steps = layout.steps();
  std::size_t next = 0;
  bool keep_open = false;
  std::size_t i = 0;
  for (; i < steps.size(); ++i) {
    const LayoutItem& step = steps[i];
    // Moves and marks write nothing, so they keep the line start instead of forming an address
    // from a column that need not lie within the line.
    char* const at = text + (step.is_field() || step.kind == ItemKind::literal ? step.column : 0);
    switch (step.kind) {
      case ItemKind::int_field: {
        if (next == values.size()) goto finished;
        const auto* v = std::get_if<std::int32_t>(&values[next++]);
        if (v == nullptr) return WriteFault::type_mismatch;
        // The columns are still blank here, since no step of a one-line layout writes over
        // another.
        edit_int_on_blanks(std::span<char>(at, step.width), *v);
        break;
      }
      case ItemKind::fixed_field: {
        if (next == values.size()) goto finished;
        const auto* v = std::get_if<float>(&values[next++]);
        if (v == nullptr) return WriteFault::type_mismatch;
        edit_fixed(std::span<char>(at, step.width), static_cast<int>(step.decimals), *v);
        break;
      }
      case ItemKind::text_field: {
        if (next == values.size()) goto finished;
        const auto* v = std::get_if<std::string_view>(&values[next++]);
        if (v == nullptr) return WriteFault::type_mismatch;
        edit_text(std::span<char>(at, step.width), *v);
        break;
      }
      case ItemKind::literal:
        layout.literal(step).copy(at, step.text_size);
        break;
      case ItemKind::keep_open:
        keep_open = true;
        break;
      default:
        break;  // moves: the columns are known already
    }
  }
finished:
  // `i` is the first step not carried out, so the step before it knows where data ends. With
  // I3,2X,I3 and one value the loop stops at i = 2; the skip before it adds no data, so the line
  // ends at 3 rather than at the full width of 8.
  line.set_end(i == 0 ? 0 : steps[i - 1].data_end);
  if (!sink.put_line(line.text(), !keep_open)) return WriteFault::line_refused;
  return WriteFault::none;
}

}  // namespace

WriteFault write_layout(const Layout& layout, std::span<const Value> values, LineBuilder& line,
                        LineSink& sink) {
  // More values than fields would need a second line, which the direct path cannot produce.
  if (layout.one_line() && values.size() <= layout.field_count())
    return write_one_line(layout, values, line, sink);
  const std::vector<LayoutItem>& steps = layout.steps();
  line.clear();
  std::size_t next = 0;
  bool keep_open = false;
  for (std::size_t i = 0;;) {
    if (i == steps.size()) {
      // Tested before starting again, so values that exactly fill the layout add no empty line.
      // With 3I4, seven values give lines of three, three and one.
      if (next == values.size()) break;
      // Without this check, a restart that meets no field would put out lines for ever.
      if (!layout.reversion_has_field()) return WriteFault::no_field_for_values;
      if (!sink.put_line(line.text(), true)) return WriteFault::line_refused;
      line.clear();
      i = layout.reversion_step();
      continue;
    }
    const LayoutItem& step = steps[i++];
    // Integer fields are the bulk of every series record: their case first.
    if (step.kind == ItemKind::int_field && next < values.size()) {
      const auto* v = std::get_if<std::int32_t>(&values[next]);
      if (v == nullptr) return WriteFault::type_mismatch;
      edit_int(std::span<char>(line.field(step.width), step.width), *v);
      ++next;
      continue;
    }
    switch (step.kind) {
      case ItemKind::int_field:
      case ItemKind::fixed_field:
      case ItemKind::text_field:
        // Literals and moves before this field have already been carried out: I3,' m',I3 with one
        // value still writes the " m".
        if (next == values.size()) goto finished;
        if (!edit_value(step, values[next], line)) return WriteFault::type_mismatch;
        ++next;
        break;
      case ItemKind::literal:
        line.write(layout.literal(step));
        break;
      case ItemKind::skip:
      case ItemKind::tab_to:
      case ItemKind::tab_left:
        // Moves the column alone; blanks appear once something is written further right, so a
        // trailing move does not lengthen the line.
        line.move_to(column_after(step, line.column()));
        break;
      case ItemKind::slash:
        // The line goes out even when empty, so two slashes in a row give an empty line, and so
        // does a slash that ends the layout.
        if (!sink.put_line(line.text(), true)) return WriteFault::line_refused;
        line.clear();
        break;
      case ItemKind::keep_open:
        keep_open = true;
        break;
      case ItemKind::group_open:
      case ItemKind::group_close:
        break;  // steps hold no groups
    }
  }
finished:
  if (!sink.put_line(line.text(), !keep_open)) return WriteFault::line_refused;
  return WriteFault::none;
}

RawOutcome read_layout(const Layout& layout, const TargetList& targets, LineInput& in) {
  std::string_view text;
  auto next_line = [&]() -> RawOutcome {
    switch (in.next_line(text)) {
      case LineStatus::ok:
        return {Outcome::done, 0};
      case LineStatus::end:
        return {Outcome::end, 0};
      case LineStatus::too_long:
        return {Outcome::error, 0, true};
      case LineStatus::fail:
        break;
    }
    return {Outcome::error, in.last_errno()};
  };
  // A line is taken before any step is looked at, so even an empty target list uses one up.
  if (RawOutcome r = next_line(); r.outcome != Outcome::done) return r;

  const std::vector<LayoutItem>& steps = layout.steps();
  std::size_t column = 0;
  std::size_t next = 0;
  for (std::size_t i = 0;;) {
    if (i == steps.size()) {
      if (next == targets.size()) break;
      // Guards against using up the rest of the input with no field to fill. The zero tells this
      // error apart from a failed input call, which carries its errno.
      if (!layout.reversion_has_field()) return {Outcome::error, 0};
      if (RawOutcome r = next_line(); r.outcome != Outcome::done) return r;
      column = 0;
      i = layout.reversion_step();
      continue;
    }
    const LayoutItem& step = steps[i++];
    switch (step.kind) {
      case ItemKind::int_field:
      case ItemKind::fixed_field:
      case ItemKind::text_field:
        // Slashes ahead of this field have already taken their lines: I4,/,I4 with one variable
        // reads two lines.
        if (next == targets.size()) return {Outcome::done, 0};
        if (!read_value(step, targets.at(next), text, column)) return {Outcome::error, 0};
        ++next;
        break;
      case ItemKind::skip:
      case ItemKind::tab_to:
      case ItemKind::tab_left:
        // A move left lets a later field read the same columns again: TL3 from column 5 leads back
        // to 2.
        column = column_after(step, column);
        break;
      case ItemKind::slash:
        if (RawOutcome res = next_line(); res.outcome != Outcome::done) return res;
        column = 0;
        break;
      case ItemKind::literal:  // literal texts and the keep-open mark mean nothing on input
      case ItemKind::keep_open:
      case ItemKind::group_open:
      case ItemKind::group_close:
        break;
    }
  }
  return {Outcome::done, 0};
}

}  // namespace textio
