#include "crnlist/record_check.hpp"

#include <algorithm>

#include "series/decade.hpp"

namespace crnlist {

namespace {

using series::RecordKind;
using series::TakenRecord;

// The last column of the field of pair or value `slot` (1..10): index pairs
// fill columns 7k+4 to 7k+10, measurement values columns 6k+7 to 6k+12.
std::size_t last_column(RecordKind kind, int slot) {
  const auto k = static_cast<std::size_t>(slot);
  return kind == RecordKind::index ? 7 * k + 10 : 6 * k + 12;
}

// The id columns of a record: those of the variant that its year calls for
// (the year -1000 is written with the narrowest id, though it reads as the
// middle variant), never more than were read.
std::size_t id_columns(const TakenRecord& r) {
  const std::size_t widest = r.kind == RecordKind::index ? 10 : 12;
  const std::size_t columns = widest - static_cast<std::size_t>(series::year_width(r.year));
  return std::min(columns, r.id.size());
}

// An id field without the blanks around the id.
std::string_view trimmed(std::string_view field) {
  const std::size_t begin = field.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return field.substr(begin, field.find_last_not_of(' ') + 1 - begin);
}

// Whether two id fields hold one id. Fields of one width must match. An id
// written into fields of two widths is cut to the narrower one's width when
// longer, and stands right-justified in each when shorter: what the narrower
// field shows, without its blanks, begins what the wider shows.
bool same_id(std::string_view a, std::string_view b) {
  // Ids of a few characters, compared in place: this runs for every record.
  if (a.size() == b.size()) {
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  const bool a_narrower = a.size() < b.size();
  return trimmed(a_narrower ? b : a).starts_with(trimmed(a_narrower ? a : b));
}

}  // namespace

void RecordCheck::start() { s_ = Series(); }

void RecordCheck::taken(const TakenRecord& r) {
  s_.last_line = r.line;
  if (s_.fault != RecordFault::none) return;
  const std::string_view id = r.id.substr(0, id_columns(r));
  if (!s_.started) {
    s_.started = true;
    s_.id_size = std::min(id.size(), s_.id.size());
    std::copy_n(id.begin(), s_.id_size, s_.id.begin());
  } else if (!same_id(id, std::string_view(s_.id.data(), s_.id_size)) ||
             r.year != series::decade_start(s_.year) + 10) {
    s_.fault = RecordFault::out_of_place;
    s_.fault_line = r.line;
    return;
  }
  s_.year = r.year;
  // The fields of the pairs or values lie left to right: when the last one
  // taken lies within the line, so do the others.
  if (r.taken == 0 || last_column(r.kind, r.first_slot + r.taken - 1) <= r.columns) {
    s_.values += r.taken;
    return;
  }
  for (int i = 0; i < r.taken; ++i) {
    if (last_column(r.kind, r.first_slot + i) > r.columns) {
      s_.fault = RecordFault::cut_short;
      s_.fault_line = r.line;
      return;
    }
    ++s_.values;
  }
}

}  // namespace crnlist
