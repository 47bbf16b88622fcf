#pragma once
// A generated reconstruction and its coordinate file, for the tests that run
// the built program on data of a chosen size.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.hpp"

namespace driver::test_runs {

// A reconstruction of `ngrid` grid points over `nyears` years, recon.txt,
// and its coordinate file, xy.txt; `shift` makes another dataset of the same
// shape.
inline void put_dataset(const std::filesystem::path& dir, int ngrid, int nyears, int shift) {
  std::string xy;
  for (int g = 0; g < ngrid; ++g) xy += std::to_string(30 + g % 50 * 0.5) + " " + std::to_string(-120 + g / 50) + "\n";
  test_support::write_file(dir / "xy.txt", xy);
  std::string recon = "title\n";
  char field[16];
  for (int y = 0; y < nyears; ++y) {
    recon += std::to_string(1500 + y);
    for (int g = 0; g < ngrid; ++g) {
      std::snprintf(field, sizeof field, "%8.3f", 3.0 * std::sin(0.37 * y + 0.11 * g + shift));
      recon += field;
    }
    recon += "\n";
  }
  test_support::write_file(dir / "recon.txt", recon);
}

}  // namespace driver::test_runs
