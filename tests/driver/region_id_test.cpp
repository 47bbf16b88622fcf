#include "driver/region_id.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Ids that would put the files elsewhere, or hold a control character, are
// refused on every system; those that Windows cannot hold in a file name
// only there, since the files can be made elsewhere.
TEST(RegionId, RefusedWhereNoFileNameCanHoldIt) {
#ifdef _WIN32
  constexpr bool elsewhere = false;
#else
  constexpr bool elsewhere = true;
#endif
  const struct {
    std::string_view id;
    bool allowed;
  } cases[] = {
      {"SW", true},         {"", true},          {" 1", true},        {"é", true},
      {"a/", false},        {"\t", false},       {"a\x7f", false},    {std::string_view("\0a", 2), false},
      {"a\\", elsewhere},   {"a:", elsewhere},   {"*", elsewhere},    {"?", elsewhere},
      {"\"", elsewhere},    {"<>", elsewhere},   {"|", elsewhere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(driver::region_id_allowed(c.id), c.allowed);
  }
#ifdef _WIN32
  EXPECT_EQ(driver::region_id_refused(),
            "The region id may hold neither a control character nor any of these: / \\ : * ? \" < > |");
#else
  EXPECT_EQ(driver::region_id_refused(), "The region id may hold neither \"/\" nor a control character.");
#endif
}

}  // namespace
