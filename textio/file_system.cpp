#include "textio/file_system.hpp"

namespace textio {

int put_in_place_together(std::span<NewVersion* const> versions, std::size_t& failed) {
  if (versions.empty()) return 0;
  const PlacementLock lock(*versions.front());
  for (std::size_t i = 0; i < versions.size(); ++i) {
    if (int err = versions[i]->prepare(); err != 0) {
      failed = i;
      return err;
    }
  }
  for (std::size_t i = 0; i < versions.size(); ++i) {
    if (int err = versions[i]->put_in_place(); err != 0) {
      failed = i;
      return err;
    }
  }
  return 0;
}

}  // namespace textio
