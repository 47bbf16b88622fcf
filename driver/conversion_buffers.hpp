#pragma once
// The buffers of the grid-point loop: sized once to the reconstruction,
// before any output file is made, and reused for every grid point, so that
// converting a grid point allocates nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "driver/recon_store.hpp"
#include "driver/scaling.hpp"
#include "textio/memory_pages.hpp"

namespace driver {

struct ConversionBuffers {
  // The series of the grid point being converted.
  std::vector<float> GATHERED;      // its valid values in year order
  std::vector<float> SERIES;        // the scaled values
  std::vector<std::int32_t> DEPTH;  // sample depth of each value, always 10
  // Grid points are converted in blocks of neighbours: their values, year
  // by year, copied out of RECON for one block at a time.
  std::size_t block_width = 0;
  textio::PageMemory block_columns;  // floats, one column per grid point of a block
  std::vector<float> block_means, block_sdevs;  // MEAN and SDEV of each of the block's grid points
  std::unique_ptr<bool[]> block_none_dropped;   // whether a grid point of the block has no dropped value
  std::vector<Extremes> block_extremes;         // its lowest and highest valid value
};

// Sizes the buffers to a reconstruction of `nyears` year records. Done before
// any output file is made: a reconstruction too large for memory then ends
// the run before it has written anything.
ConversionBuffers prepare_conversion(std::int32_t nyears);

// One block of neighbouring grid points, copied out of the reconstruction:
// each one's column of values for year records 1 to NYEARS, and the mean and
// deviation of its valid values.
struct ColumnBlock {
  std::span<const float> columns;  // width columns of nyears values, one after the other
  std::size_t nyears;
  std::span<const float> means, sdevs;
  const bool* none_dropped;  // whether each column holds no dropped value
  const Extremes* extremes;  // each column's lowest and highest valid value, where it has one

  std::span<const float> column(std::size_t j) const { return columns.subspan(j * nyears, nyears); }
};

// Copies the columns of the `width` grid points from `first` (from 0) out of
// `recon` into the buffers, `width` being at most block_width, and finds
// their means and deviations.
ColumnBlock copy_block(const ReconStore& recon, std::size_t first, std::size_t width, std::size_t nyears,
                       ConversionBuffers& buffers);

}  // namespace driver
