#include "driver/region_id.hpp"

#include <algorithm>

namespace driver {

bool region_id_allowed(std::string_view id) {
  return std::none_of(id.begin(), id.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || byte < 0x20 || byte == 0x7f;
  });
}

}  // namespace driver
