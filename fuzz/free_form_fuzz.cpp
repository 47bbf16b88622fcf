// Free-form reading: the input is a file of year records read as lists of
// an integer and floats until its end. Every plain decimal entry of it is
// also converted by itself and checked against the standard conversion, and
// every line is read as a run of decimals, whose values must be those of the
// general conversion of its entries.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "textio/decimal.hpp"
#include "textio/decimal_run.hpp"
#include "textio/free_form.hpp"
#include "textio/string_input.hpp"
#include "textio/thousandths.hpp"

namespace {

bool plain_decimal(std::string_view entry) {
  std::size_t i = entry.starts_with('-') ? 1 : 0;
  bool digit = false, point = false;
  for (; i < entry.size(); ++i) {
    const char c = entry[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

// A plain decimal entry must give the float nearest to its decimal value.
void check_against_standard(std::string_view entry) {
  float expected = 0.0f;
  const auto [ptr, ec] = std::from_chars(entry.data(), entry.data() + entry.size(), expected);
  if (ec != std::errc{} || ptr != entry.data() + entry.size()) return;  // out of range: not comparable
  float got = 1.0f;
  std::string scratch;
  if (!textio::parse_real(entry, -1, got, scratch)) std::abort();
  if (std::bit_cast<std::uint32_t>(got) != std::bit_cast<std::uint32_t>(expected) &&
      !(got == 0.0f && expected == 0.0f))
    std::abort();
}

// A run of decimals from the first entry of `line`: every value taken is the
// general conversion of its entry, and the run stops just after the last.
void check_run(std::string_view line) {
  const auto separator = [](char c) { return c == ' ' || c == ',' || c == '/' || c == '\t'; };
  std::vector<std::string_view> entries;
  for (std::size_t i = 0; i < line.size();) {
    while (i < line.size() && separator(line[i])) ++i;
    const std::size_t from = i;
    while (i < line.size() && !separator(line[i])) ++i;
    if (i > from) entries.push_back(line.substr(from, i - from));
  }
  if (entries.empty() || line.front() == '\t') return;
  // The copy ends the memory where the line ends, so that a read past
  // either edge is found.
  const std::vector<char> text(line.begin(), line.end());
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ') ++p;
  if (p == end || separator(*p)) return;
  std::vector<float> out(entries.size());
  const std::size_t taken = textio::read_decimal_run(p, end, out.data(), out.size());
  if (taken > entries.size()) std::abort();
  std::string scratch;
  for (std::size_t i = 0; i < taken; ++i) {
    float expected = 0.0f;
    if (!textio::parse_real(entries[i], -1, expected, scratch)) std::abort();
    if (std::bit_cast<std::uint32_t>(expected) != std::bit_cast<std::uint32_t>(out[i])) std::abort();
  }
  if (taken > 0 && p - text.data() != entries[taken - 1].data() + entries[taken - 1].size() - line.data()) std::abort();
  // The same run in thousandths: as many entries, each a count with the
  // same value, or no count and the same value beside it.
  // Both ways where the processor has the wider one.
  const bool has_wide = textio::allow_wide_vectors(true);
  for (const bool wide : {false, true}) {
    if (wide && !has_wide) break;
    textio::allow_wide_vectors(wide);
    const char* q = text.data();
    while (*q == ' ') ++q;
    std::vector<std::int32_t> counts(entries.size());
    std::vector<float> values(entries.size());
    if (textio::read_thousandths_run(q, end, counts.data(), values.data(), counts.size()) != taken || q != p) {
      std::abort();
    }
    for (std::size_t i = 0; i < taken; ++i) {
      const float value = counts[i] == textio::no_thousandths ? values[i] : textio::value_of_thousandths(counts[i]);
      if (std::bit_cast<std::uint32_t>(value) != std::bit_cast<std::uint32_t>(out[i])) std::abort();
    }
  }
  textio::allow_wide_vectors(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz_support::as_text(data, size);

  textio::StringLineInput in(input, static_cast<int>(size % 3) * 4);
  textio::FreeFormReader reader;
  std::int32_t year = 0;
  std::array<float, 24> values{};
  const std::array lists{textio::list_int(year), textio::list_floats(values)};
  for (int record = 0; record < 100000; ++record) {
    if (reader.read(in, lists).outcome == textio::Outcome::end) break;
  }

  for (std::size_t from = 0; from < input.size();) {
    const std::size_t to = std::min(input.find('\n', from), input.size());
    check_run(input.substr(from, to - from));
    from = to + 1;
  }

  std::size_t from = 0;
  while (from < input.size()) {
    const std::size_t to = input.find_first_of(" \t\n\r,/", from);
    const std::string_view entry = input.substr(from, to == std::string_view::npos ? to : to - from);
    if (plain_decimal(entry)) check_against_standard(entry);
    if (to == std::string_view::npos) break;
    from = to + 1;
  }
  return 0;
}
