/*
 * Tests whether a region id may begin a file name and words the refusals; the test and its message
 * take the refused characters from the same textio call, so they agree.
 */
#include "driver/region_id.hpp"

#include <algorithm>

#include "textio/file_system.hpp"

namespace driver {

std::string region_id_refused() {
  const std::string_view refused = textio::characters_no_file_name_holds();
  if (refused == "/") return "The region id may hold neither \"/\" nor a control character.";
  std::string listed;
  for (const char c : refused) {
    listed += listed.empty() ? "" : " ";
    listed += c;
  }
  return "The region id may hold neither a control character nor any of these: " + listed;
}

bool region_id_allowed(std::string_view id) {
  const std::string_view refused = textio::characters_no_file_name_holds();
  return std::none_of(id.begin(), id.end(), [refused](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20;
    // unsigned, 0xE9 stays 233 and passes.
    const auto byte = static_cast<unsigned char>(c);
    return refused.find(c) != std::string_view::npos || byte < 0x20 || byte == 0x7f;
  });
}

// An empty id gives false.
bool region_id_hides_files(std::string_view id) { return id.starts_with('.'); }

std::string region_id_hidden_files() {
  return "a region id beginning with \".\" makes the headers file a hidden file";
}

}  // namespace driver
