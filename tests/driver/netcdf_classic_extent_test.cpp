#include "driver/netcdf_classic_extent.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace driver {
namespace {

// The big-endian bytes of a 4-byte number of a CDF-1 header.
std::string n4(std::uint32_t n) {
  return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
}

// A name as a header holds it: its length, then its characters padded to 4.
std::string name(const std::string& text) {
  return n4(static_cast<std::uint32_t>(text.size())) + text + std::string((4 - text.size() % 4) % 4, '\0');
}

const std::string absent = n4(0) + n4(0);

// A CDF-1 header with the dimension x = 2, the global attributes `global`
// and the int variable v(x), whose values begin at byte `begin`; `rank` and
// `dimension_name` stand in for v's count of dimensions and x's name.
std::string header(const std::string& global = absent, std::uint32_t rank = 1, const std::string& dimension_name = "x",
                   std::uint32_t begin = 80) {
  return "CDF\x01" + n4(0) + n4(0x0A) + n4(1) + name(dimension_name) + n4(2) + global + n4(0x0B) + n4(1) +
         name("v") + n4(rank) + n4(0) + absent + n4(4) + n4(8) + n4(begin);
}

// Each count of a header is checked against the bytes that the rest of the
// file holds before it is used, and a name is never empty: a header of a
// few bytes in a file that is mostly a hole declares no more than those
// bytes can hold.
TEST(ClassicExtent, CountsBeyondTheFileEndTheReadingAtOnce) {
  constexpr std::uint64_t gigabyte = std::uint64_t{1} << 30;
  const std::string whole = header();
  ASSERT_EQ(80u, whole.size());
  struct Case {
    const char* what;
    std::string bytes;
    std::uint64_t file_size;
    ClassicExtent::Kind kind;
  };
  const Case cases[] = {
      {"a whole header", whole, 88, ClassicExtent::Kind::known},
      {"a whole header at the start of a hole", whole, gigabyte, ClassicExtent::Kind::known},
      {"the header's first bytes, the file longer", whole.substr(0, 40), 88, ClassicExtent::Kind::need_more},
      {"2^31 - 1 dimensions", "CDF\x01" + n4(0) + n4(0x0A) + n4(0x7FFFFFFF), gigabyte,
       ClassicExtent::Kind::beyond_end},
      {"more global attributes than the file holds", header(n4(0x0C) + n4(0x10000000)), gigabyte,
       ClassicExtent::Kind::beyond_end},
      {"an attribute of more values than the file holds",
       header(n4(0x0C) + n4(1) + name("title") + n4(2) + n4(0x7FFFFFFF)), 1000, ClassicExtent::Kind::beyond_end},
      {"a variable over more dimensions than the file holds", header(absent, 0x40000000), gigabyte,
       ClassicExtent::Kind::beyond_end},
      {"a dimension without a name", header(absent, 1, ""), gigabyte, ClassicExtent::Kind::damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ClassicExtent e = classic_extent(c.bytes, c.file_size);
    EXPECT_EQ(c.kind, e.kind);
    if (c.kind == ClassicExtent::Kind::known) {
      EXPECT_EQ(88u, e.end);
      ASSERT_EQ(1u, e.variables.size());
      EXPECT_EQ(80u, e.variables[0].begin);
    }
  }
}

}  // namespace
}  // namespace driver
