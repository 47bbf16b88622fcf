#pragma once
// Base64 (RFC 4648, with padding), for data embedded in an SVG as a data URI.

#include <string>
#include <string_view>

namespace crnlist {

std::string base64(std::string_view bytes);

}  // namespace crnlist
