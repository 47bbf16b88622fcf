#pragma once
// The working set of a conversion run: everything the main program reads and
// fills between the first question and the stop. Numbers start at zero and
// texts at blanks. Storage is sized to the data as it is read.

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "driver/data_checks.hpp"
#include "driver/recon_store.hpp"
#include "textio/memory_pages.hpp"

namespace driver {

// The sum of a year and a count. A sum beyond the 32-bit range (a first year
// near its limit) has no year field that could show it: it becomes the lowest
// 32-bit integer, which every year field shows as asterisks.
inline std::int32_t year_plus(std::int64_t year, std::int64_t count) {
  const std::int64_t sum = year + count;
  return (sum < INT32_MIN || sum > INT32_MAX) ? INT32_MIN : static_cast<std::int32_t>(sum);
}

struct WorkingSet {
  // Dialogue and coordinate input.
  std::array<char, 40> FNAME = blanks<40>();  // file name typed at the current file question
  std::array<char, 1> ORDER = blanks<1>();    // "1": latitude first, "2": longitude first
  float COORD1 = 0, COORD2 = 0;                // the two numbers of the coordinate record just read
  std::int32_t ILINE = 0;                      // line number of the order check
  std::vector<float> LAT, LON;                 // grid points, in the order of the coordinate file
  std::int32_t NGRID = 0;

  // Reconstruction input.
  std::array<char, 80> TITLE = blanks<80>();
  ReconStore RECON;                  // RECON.row(y)[k]: year record y, grid point k (from 0)
  std::int32_t NYEARS = 0;           // year records read (while reading: the record being read)
  std::int32_t IYEAR = 0;            // year of the current year record
  std::int32_t IGRID = 0;            // grid point being converted, from 1
  std::int32_t FIRSTYR = 0, LASTYR = 0;

  // The series of the current grid point.
  std::vector<float> GATHERED;       // its valid values in year order
  std::vector<float> SERIES;         // the scaled values
  std::vector<std::int32_t> DEPTH;   // sample depth of each value, always 10
  std::int32_t NVALS = 0, SFIRSTYR = 0, SLASTYR = 0;
  float MEAN = 0, SDEV = 0, FACTOR = 0;
  // The lowest and the highest of the gathered values and of the scaled
  // ones, found by the scaling of a series of one value or more.
  float gathered_low = 0, gathered_high = 0, series_low = 0, series_high = 0;
  // Grid points are converted in blocks of neighbours: their values, year
  // by year, copied out of RECON for one block at a time.
  std::size_t block_width = 0;
  textio::PageMemory block_columns;  // floats, one column per grid point of a block
  std::vector<float> block_means, block_sdevs;  // MEAN and SDEV of each of the block's grid points

  // Output.
  std::array<char, 2> REGION = blanks<2>();
  std::array<char, 40> OUTNAME = blanks<40>();
  std::array<char, 120> HEADER = blanks<120>();
  std::array<char, 6> SERID = blanks<6>();
  std::int32_t NSER = 0, ILIST = 0;  // TRRW's read-mode arguments, unused in writing

  // What the data look like, told on the error stream.
  DataChecks checks;

  template <std::size_t N>
  static constexpr std::array<char, N> blanks() {
    std::array<char, N> a{};
    a.fill(' ');
    return a;
  }
};

}  // namespace driver
