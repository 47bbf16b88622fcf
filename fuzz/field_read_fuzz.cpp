// Fixed-column reading: the input's first two bytes choose a field width
// and a number of decimals, the rest is a line taken field by field as Iw,
// Fw.d, A and Aw fields.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.hpp"
#include "textio/field_read.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t width = 1 + data[0] % 40;
  const int decimals = data[1] % 13;
  const std::string_view line = fuzz_support::as_text(data + 2, size - 2);

  for (const bool numeric : {true, false}) {
    std::size_t column = 0;
    for (int field = 0; field < 200 && column <= line.size(); ++field) {
      const textio::Field f = textio::extract_field(line, column, width, numeric);
      if (f.text.size() > width || f.next_column <= column) std::abort();
      if (f.text.data() < line.data() || f.text.data() + f.text.size() > line.data() + line.size())
        if (!f.text.empty()) std::abort();
      if (numeric) {
        std::int32_t i = 0;
        float x = 0.0f;
        (void)textio::read_int_field(f.text, i);
        (void)textio::read_fixed_field(f.text, decimals, x);
      } else {
        std::array<char, 8> variable;
        textio::read_text_field(f.text, width, variable);
        textio::read_text_field(f.text, 0, variable);
      }
      column = f.next_column;
    }
  }
  return 0;
}
