// Free-form reading: the input is a file of year records read as lists of
// an integer and floats until its end. Every plain decimal entry of it is
// also converted by itself and checked against the standard conversion.

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz/fuzz_support.hpp"
#include "textio/decimal.hpp"
#include "textio/free_form.hpp"
#include "textio/string_input.hpp"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz_support::as_text(data, size);

  textio::StringLineInput in(input, static_cast<int>(size % 3) * 4);
  textio::FreeFormReader reader;
  std::int32_t year = 0;
  std::array<float, 5> values{};
  const std::array lists{textio::list_int(year), textio::list_floats(values)};
  for (int record = 0; record < 100000; ++record) {
    if (reader.read(in, lists).outcome == textio::Outcome::end) break;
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
